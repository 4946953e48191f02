// The commands of the main window, clicked on the real buttons with the recording host answering
// the dialogs.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <functional>

#include "UiTestSupport.h"
#include "files/PictureFiles.h"
#include "imaging/TileRendering.h"
#include "ops/FileOperations.h"
#include "platform/FileAccess.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"
#ifndef _WIN32
#include "support/ProcessSync.h"
#endif
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

// The press and the release are delivered before this returns, dialogs answered by the host
// included. Answers must therefore be queued before the click, and results can be checked right
// after it.
void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

std::string Text(const QLabel* label) { return label->text().toStdString(); }

// The name the export dialog proposes, with the number padded to three digits: tile 6 and "png"
// give "textur-006.png".
std::string NumberedTileName(int32_t tile, const char* ext) {
  char name[48];
  std::snprintf(name, sizeof name, "textur-%03d.%s", static_cast<int>(tile), ext);
  return name;
}

// Shared base of the tests below, the parameterised ones included. They click real buttons, then
// look at the store, at the strips' draw counters and at what the host recorded.
class CommandTest : public MainWindowFixture {
 protected:
  // Drops the messages, dialogs and progress lines recorded while the window opened, so that a
  // test can compare whole lists and exact counts with what its own commands caused.
  MainWindow& OpenClean() {
    MainWindow& w = Open();
    host.messages.clear();
    host.dialogs.clear();
    host.progress.clear();
    return w;
  }
  // Tile slot and palette slot selected by clicks, as a user does.
  void Select(int tileSlot, int paletteSlot) {
    // The tile goes first: selecting a tile moves the palette selection to that tile's palette,
    // which would undo a palette chosen before. Slots count from 1 here, so with both strips at
    // their start Select(3, 5) means tile 3 and palette 5.
    Click(window->TileSlots()[tileSlot - 1]);
    Click(window->PaletteSlots()[paletteSlot - 1]);
  }
  std::string Title() const { return window->windowTitle().toStdString(); }
};

// Giving a tile a palette ---------------------------------------------------------------------------

TEST_F(CommandTest, ChangePaletteRedrawsOnlyTheSelectedTile) {
  MainWindow& w = OpenClean();
  Select(3, 5);
  // The counters are read after the selection, so that draws caused by the clicks do not count. A
  // command that repaints a single slot leaves both as they are.
  int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();
  Click(w.ChangePaletteButton());
  // Palette 5 is stored as index 4, since the store counts from 0.
  EXPECT_EQ(WindowStore().PalIndex[3], 4);
  Image expected(64, 64, 24);
  RenderTile(WindowStore(), expected, 3);
  EXPECT_TRUE(SameImage(w.TileSlots()[2]->Surface(), expected));
  // The enlarged view shows the tile at twice its size, so the expected picture is the rendered
  // tile scaled from 64 to 128 pixels.
  Image big(128, 128, 24);
  big.DrawScaled(expected, 0, 0, 128, 128);
  EXPECT_TRUE(SameImage(w.EnlargedTile()->Surface(), big));
  EXPECT_EQ(w.TileStripDraws(), tileDraws);
  EXPECT_EQ(w.PaletteStripDraws(), paletteDraws);
  EXPECT_TRUE(w.Changed());
  // The star after the path marks unsaved changes.
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath + "*");

  // A double click first selects the palette, then gives it. The events come as the desktop sends
  // them: a click, then a press that Qt turns into a double click, then the release.
  QTest::mouseClick(w.PaletteSlots()[7], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseDClick(w.PaletteSlots()[7], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(w.PaletteSlots()[7], Qt::LeftButton, {}, QPoint(5, 5));
  // Slot 7 of the vector holds palette 8, which the store again keeps as index 7.
  EXPECT_EQ(w.SelectedPalette(), 8);
  EXPECT_EQ(WindowStore().PalIndex[3], 7);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(CommandTest, ChangePaletteRefusesAPaletteBeyondTheLast) {
  MainWindow& w = OpenClean();
  // A damaged palette index: the strip follows tile 2 to palette 641.
  WindowStore().PalIndex[2] = 640;
  Click(w.TileSlots()[1]);
  // Index 640 means palette 641, one past the last of 640. If the strip had not followed the tile,
  // the click below would give a valid palette and the test would show nothing.
  ASSERT_EQ(w.SelectedPalette(), 641);
  Click(w.ChangePaletteButton());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
  EXPECT_EQ(host.messages[0].text, "Fehler bei Bereichsprüfung.");
  EXPECT_EQ(WindowStore().PalIndex[2], 640);
  EXPECT_FALSE(w.Changed());
}

// A palette beyond those in use that holds nothing makes a tile black: the editor asks first, and
// only "Ja" changes the tile, whether it is given the palette or remapped onto it.
TEST_F(CommandTest, AnEmptyPaletteIsTakenOnlyAfterTheQuestion) {
  MainWindow& w = OpenClean();
  WindowStore().PaletteOf(45).fill(0);  // beyond the 40 in use; the pattern fills every palette here
  WriteIndexedPicture(dir.File("bild.bmp"));
  // Both ways lead to the same question. The labels tell the rounds apart in a failure and decide
  // below whether a box is expected.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"<< Palette ändern <<", [&] { Click(w.ChangePaletteButton()); }},
      {"Importieren und auf gewählte Palette umrechnen",
       [&] {
         host.AnswerDialog(dir.File("bild.bmp"));
         Click(w.ImportOntoChosenPaletteButton());
       }},
  };
  const Tile before = WindowStore().TileOf(2);
  for (const auto& [way, run] : ways) {
    SCOPED_TRACE(way);
    // "Nein" comes before "Ja" because the first must leave tile 2 as it was, while the second
    // gives it palette 45. The other order would start the "Nein" round from a changed tile.
    for (Answer answer : {Answer::No, Answer::Yes}) {
      // Clicking the tile brings back its own palette, so palette 45 has to be selected after it
      // in each round.
      Click(w.TileSlots()[1]);
      w.SelectPalette(45);
      host.questions.clear();
      host.AnswerQuestion(answer);
      host.messages.clear();
      run();
      // The remap that was let through puts every pixel on entry 0, and its box says so.
      if (answer == Answer::Yes && std::string(way) != "<< Palette ändern <<") {
        ASSERT_EQ(host.Informations().size(), 1u);
        EXPECT_TRUE(
            host.Informations()[0].ends_with(" Pixel liegen jetzt auf Farbe 0, die das Spiel durchsichtig zeigt."))
            << host.Informations()[0];
      } else {
        EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
      }
      EXPECT_EQ(host.questions, std::vector<std::string>{"Palette 45 ist leer: benutzt werden nur die Paletten 1 bis "
                                                         "40, und eine Textur in dieser Palette ist ganz schwarz."
                                                         "\r\rTrotzdem Palette 45 verwenden?"});
      // "Ja" stores palette 45 as index 44; "Nein" leaves the index 2 that tile 2 began with.
      EXPECT_EQ(WindowStore().PalIndex[2], answer == Answer::Yes ? 44 : 2);
      EXPECT_EQ(w.Changed(), answer == Answer::Yes);
    }
    // The "Nein" round left no step behind, so one undo takes back the "Ja" round and the next way
    // starts from the same tile.
    w.Commands().Undo();
    EXPECT_TRUE(WindowStore().TileOf(2) == before);
    EXPECT_EQ(WindowStore().PalIndex[2], 2);
  }
  // A palette in use is given without a question.
  w.SelectPalette(7);
  Click(w.ChangePaletteButton());
  // The one question is still that of the last round, so this click added none.
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(WindowStore().PalIndex[2], 6);
}

// Exports ---------------------------------------------------------------------------------------------

TEST_F(CommandTest, TileExportWritesTheShownTile) {
  QStandardPaths::setTestModeEnabled(true);
  // The dialog opens at the type used last, so a setting left by another test would change the
  // filter index expected below.
  QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
  MainWindow& w = OpenClean();
  // Element 5 of the vector is the sixth slot, which shows tile 6 while the strip is at its start.
  Click(w.TileSlots()[5]);
  host.AnswerDialog(dir.File("tile.bmp"));
  Click(w.ExportTileButton());
  ASSERT_EQ(host.dialogs.size(), 1u);
  const FileDialogSpec& d = host.dialogs[0];
  EXPECT_EQ(d.name, "TileSave");
  EXPECT_TRUE(d.save);
  EXPECT_EQ(d.title, "Textur exportieren");
  ASSERT_EQ(d.filter.size(), 5u);
  EXPECT_EQ(d.filter[0].caption, "Bitmaps");
  EXPECT_EQ(d.filter[0].pattern, "*.bmp");
  EXPECT_EQ(d.filter[2].caption, "PNG, 8 Bit mit Palette der Textur");
  EXPECT_EQ(d.filter[3].caption, "BMP, 8 Bit mit Palette der Textur");
  EXPECT_EQ(d.filter[4].caption, "Alle Dateien");
  // Filter entries count from 1 in the dialog, so 1 stands for filter[0], the bitmaps.
  EXPECT_EQ(d.filterIndex, 1);
  EXPECT_EQ(d.defaultExt, "bmp");
  EXPECT_TRUE(d.overwritePrompt);

  Image saved;
  // The file is also read by a second reader here, so the check does not rest on the program's own
  // reading alone.
  saved = LoadWrittenPicture(dir.File("tile.bmp"));
  EXPECT_TRUE(SameImage(saved, w.TileSlots()[5]->Surface()));
  EXPECT_FALSE(w.Changed());

  // No value stands for a cancelled dialog, which must end the command without a box.
  host.AnswerDialog(std::nullopt);
  Click(w.ExportTileButton());
  EXPECT_TRUE(host.messages.empty());
}

// The two entries of 8 bits write the tile's entries with its palette; the type chosen is the
// next dialog's first, also after the program was closed (its settings).
TEST_F(CommandTest, TileExportByEntriesWritesThePaletteAndTheDialogRemembersTheType) {
  QStandardPaths::setTestModeEnabled(true);
  QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
  MainWindow& w = OpenClean();
  Click(w.TileSlots()[5]);
  const int32_t tile = w.SelectedTile();
  // The order matters: the types 3, 4, 2, 1 differ from one case to the next, and the first
  // differs from the default 1. A dialog that failed to remember the new type would therefore show
  // a wrong one in each case.
  const struct Case {
    const char* name;  // as typed: without an ending, the entry's is added
    int type;
    const char* written;
    int bits;
    const char* nextProposal;
  } cases[] = {
      {"entries", 3, "entries.png", 8, "png"},
      {"entries", 4, "entries.bmp", 8, "bmp"},
      {"colours", 2, "colours.png", 24, "png"},
      {"colours", 1, "colours.bmp", 24, "bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    host.dialogs.clear();
    host.AnswerDialog(dir.File(c.name), c.type);
    Click(w.ExportTileButton());
    ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
    const Image saved = LoadPicture(dir.File(c.written));
    ASSERT_EQ(saved.BitsPerPixel(), c.bits);
    if (c.bits == 8) {
      // The picture's colour table must repeat the tile's palette entry by entry, in the same
      // order, because the pixels are entry numbers and would change colour under a sorted or
      // shortened table.
      const Palette& palette = WindowStore().PaletteOf(WindowStore().PalIndexOf(tile) + 1);
      ASSERT_EQ(saved.ColourTable().size(), 256u);
      for (int e = 0; e < 256; ++e)
        ASSERT_EQ(saved.ColourTable()[static_cast<size_t>(e)],
                  (Rgb{palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]}));
      // The picture is stored by rows and the tile by columns, so x and y change places: pixel x
      // of row y is tile byte x * 64 + y.
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(saved.Row(y)[x], WindowStore().TileOf(tile)[x * 64 + y]);
    }
    std::remove(dir.File(c.written).c_str());
    // The next export's dialog opens at the type chosen.
    host.dialogs.clear();
    // A cancelled dialog is enough here, since the host records what the dialog would have opened
    // with.
    host.AnswerDialog(std::nullopt);
    Click(w.ExportTileButton());
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].filterIndex, c.type);
    EXPECT_EQ(host.dialogs[0].defaultExt, c.nextProposal);
    // The proposed name takes the remembered type's ending as well: after a PNG export tile 6 is
    // proposed as "textur-006.png".
    EXPECT_EQ(host.dialogs[0].proposedName, NumberedTileName(tile, c.nextProposal));
  }
  EXPECT_FALSE(w.Changed());
}

TEST_F(CommandTest, TileExportOfATileThatCannotBeDrawnWritesNothing) {
  MainWindow& w = OpenClean();
  Click(w.TileSlots()[5]);
  // The strip still shows the tile as it was drawn before its palette index was damaged: that
  // picture is not the tile's, and must not reach a file under its name.
  WindowStore().PalIndex[w.SelectedTile()] = 640;
  host.AnswerDialog(dir.File("tile.bmp"));
  Click(w.ExportTileButton());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Fehler bei Bereichsprüfung.");
  EXPECT_FALSE(std::filesystem::exists(dir.File("tile.bmp")));
}

// One export: what the user typed, the filter entry chosen and what must come of it.
struct PaletteExportCase {
  const char* typed;
  // Counted from 1: 1 adds .pal and 2 adds .bmp to a name without an ending, while 3 adds nothing.
  int filterIndex;
  const char* written;  // nullptr: nothing written, "Falsche Dateiendung!"
  // Whether the file is a JASC text palette, which decides how the test reads it back; otherwise
  // it is a 16 x 16 swatch picture.
  bool jasc;
};

class PaletteExportTest : public CommandTest, public ::testing::WithParamInterface<PaletteExportCase> {};

// An ending in the typed name wins over the filter, in upper or lower case: "Mixed.PaL" with
// filter 2 is still written as a JASC palette. Without an ending the filter decides, and a name
// that then has no known ending is refused.
TEST_P(PaletteExportTest, ExtensionFromNameOrFilter) {
  const PaletteExportCase& c = GetParam();
  MainWindow& w = OpenClean();
  Select(1, 4);
  host.AnswerDialog(dir.File(c.typed), c.filterIndex);
  Click(w.ExportPaletteButton());
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].name, "PaletteSave");
  EXPECT_EQ(host.dialogs[0].title, "Palette exportieren");
  EXPECT_EQ(host.dialogs[0].filter.size(), 3u);
  // The dialog is given no ending to add, so that the command sees the name as typed and picks the
  // ending from the filter itself.
  EXPECT_EQ(host.dialogs[0].defaultExt, "");

  if (!c.written) {
    EXPECT_EQ(host.Errors(), std::vector<std::string>{"Falsche Dateiendung!"});
    EXPECT_FALSE(FileExists(dir.File(c.typed)));
    return;
  }
  EXPECT_TRUE(host.messages.empty());
  const Palette& shown = WindowStore().PaletteOf(w.SelectedPalette());
  Palette back{};
  if (c.jasc) {
    LoadJascPalette(dir.File(c.written), back);
  } else {
    Image swatch;
    swatch = LoadWrittenPicture(dir.File(c.written));
    EXPECT_EQ(swatch.Width(), 16);
    EXPECT_EQ(swatch.Height(), 16);
    SwatchToPalette(swatch, back);
  }
  // Blue, green and red are compared; the fourth byte of an entry is left out.
  for (int e = 0; e < 256; ++e)
    for (int b = 0; b < 3; ++b) ASSERT_EQ(back[4 * e + b], shown[4 * e + b]) << e;
}

INSTANTIATE_TEST_SUITE_P(Cases, PaletteExportTest,
                         ::testing::Values(PaletteExportCase{"p", 1, "p.pal", true},
                                           PaletteExportCase{"p", 2, "p.bmp", false},
                                           PaletteExportCase{"p", 3, nullptr, false},
                                           PaletteExportCase{"Mixed.PaL", 2, "Mixed.PaL", true},
                                           PaletteExportCase{"swatch.BMP", 1, "swatch.BMP", false},
                                           PaletteExportCase{"swatch.Png", 1, "swatch.Png", false},
                                           PaletteExportCase{"p.txt", 1, nullptr, false}));

// The dialog returns "p", which does not exist, so a check made on the typed name would find
// nothing to replace. The question has to come after the ending is added.
TEST_F(CommandTest, PaletteExportAsksBeforeReplacingTheExtendedName) {
  MainWindow& w = OpenClean();
  WriteFileBytes(dir.File("p.pal"), {'x'});
  host.AnswerDialog(dir.File("p"), 1);
  host.AnswerQuestion(Answer::No);
  Click(w.ExportPaletteButton());
  EXPECT_EQ(host.questions,
            std::vector<std::string>{"Die Datei " + dir.File("p.pal") + " existiert bereits. Ersetzen?"});
  EXPECT_EQ(ReadFileBytes(dir.File("p.pal")), Bytes{'x'});

  host.AnswerDialog(dir.File("p"), 1);
  host.AnswerQuestion(Answer::Yes);
  Click(w.ExportPaletteButton());
  // A JASC palette has 256 lines of three numbers, at least six bytes each with their spaces and
  // line end, so a complete file is well above 1000 bytes and cannot be the single byte written
  // before.
  EXPECT_GT(ReadFileBytes(dir.File("p.pal")).size(), 1000u);
  EXPECT_TRUE(host.messages.empty());
}

// Palette import --------------------------------------------------------------------------------------

TEST_F(CommandTest, PaletteImportFromEachKindRedrawsBothStrips) {
  MainWindow& w = OpenClean();
  // A JASC file and a swatch of palette 3, and an ordinary picture whose table becomes a palette.
  SaveJascPalette(dir.File("drei.pal"), WindowStore().PaletteOf(3));
  Image swatch(16, 16, 24);
  PaletteToSwatch(swatch, WindowStore().PaletteOf(3));
  SavePicture(swatch, dir.File("drei.bmp"));
  WriteIndexedPicture(dir.File("bild.bmp"));

  // Compares palette 7 with a colour function over the 256 entries. An assertion that fails in
  // here leaves the lambda and not the test, so the steps after it still run.
  auto expectPalette7Is = [&](auto colour) {
    for (int e = 0; e < 256; ++e) {
      Rgb want = colour(e);
      const uint8_t* got = &WindowStore().PaletteOf(7)[4 * e];
      ASSERT_EQ((Rgb{got[0], got[1], got[2]}), want) << e;
    }
  };
  auto palette3 = [](int e) {
    const uint8_t* p = &WindowStore().PaletteOf(3)[4 * e];
    return Rgb{p[0], p[1], p[2]};
  };

  // Unticked, so that the refresh leaves palette 7 selected for the next import.
  w.AutoPaletteCheck()->setChecked(false);
  // Palette 7 is the target of the four imports that follow.
  Select(1, 7);
  for (const char* name : {"drei.pal", "drei", "drei.bmp"}) {
    // Puts the pattern back into palette 7, so that each of the three files has to bring palette
    // 3's colours itself instead of finding them there from the round before.
    FillStoreWithPattern();
    int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();
    // "drei" without extension: the second filter entry makes it "drei.bmp".
    host.AnswerDialog(dir.File(name), std::string(name) == "drei" ? 2 : 1);
    Click(w.ImportPaletteButton());
    expectPalette7Is(palette3);
    // One draw for each strip: the palette's own swatch changes, and so may tiles on view that use
    // it.
    EXPECT_EQ(w.TileStripDraws(), tileDraws + 1) << name;
    EXPECT_EQ(w.PaletteStripDraws(), paletteDraws + 1) << name;
  }
  EXPECT_EQ(host.dialogs[0].name, "PaletteOpen");
  EXPECT_EQ(host.dialogs[0].title, "Palette importieren");
  EXPECT_TRUE(host.dialogs[0].fileMustExist);

  host.AnswerDialog(dir.File("bild.bmp"));
  Click(w.ImportPaletteButton());
  // The table of the indexed test picture, blue first: entry 10 is blue 10, green 245, red 5.
  expectPalette7Is([](int i) { return Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)}; });
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(WindowStore().PaletteCount, 40) << "the count stays";
  EXPECT_TRUE(w.Changed());
}

TEST_F(CommandTest, PaletteImportRefusals) {
  MainWindow& w = OpenClean();
  int tileDraws = w.TileStripDraws();

  // The file was not written, yet the message is about its type: the ending is judged before the
  // file is opened.
  host.AnswerDialog(dir.File("farben.txt"));
  Click(w.ImportPaletteButton());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{"Dateien dieses Typs können nicht gelesen werden!"});
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(w.TileStripDraws(), tileDraws) << "ends before anything changes";

  // A palette file of the wrong kind: the JASC reader reports it, the refresh follows.
  host.messages.clear();
  WriteFileBytes(dir.File("falsch.pal"), {'G', 'I', 'F', '8', '9', 'a', '\r', '\n'});
  host.AnswerDialog(dir.File("falsch.pal"));
  Click(w.ImportPaletteButton());
  ASSERT_EQ(host.Errors().size(), 1u);
  // rfind() with position 0 tests how the text begins; what follows the prefix is left open.
  EXPECT_EQ(host.Errors()[0].rfind("Fehler beim Laden der Palette", 0), 0u) << host.Errors()[0];
  EXPECT_EQ(w.TileStripDraws(), tileDraws + 1);

  // No readable BMP: the default error report, no refresh.
  host.messages.clear();
  WriteFileBytes(dir.File("kaputt.bmp"), {'B', 'M', 1, 2, 3});
  host.AnswerDialog(dir.File("kaputt.bmp"));
  Click(w.ImportPaletteButton());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
  // Still one more than at the start, which is the draw from the JASC file above; this refusal
  // added none.
  EXPECT_EQ(w.TileStripDraws(), tileDraws + 1);

  host.AnswerDialog(std::nullopt);
  Click(w.ImportPaletteButton());
  EXPECT_EQ(w.TileStripDraws(), tileDraws + 1);
}

// Tile imports ----------------------------------------------------------------------------------------

TEST_F(CommandTest, ImportWithNewPaletteAddsOneAndFollowsIt) {
  MainWindow& w = OpenClean();
  Click(w.TileSlots()[1]);  // tile 2
  WriteIndexedPicture(dir.File("bild.bmp"));
  int paletteDraws = w.PaletteStripDraws();
  host.AnswerDialog(dir.File("bild.bmp"));
  Click(w.ImportNewPaletteButton());

  ASSERT_EQ(host.dialogs.size(), 1u);
  const FileDialogSpec& d = host.dialogs[0];
  EXPECT_EQ(d.name, "TileOpen");
  EXPECT_EQ(d.title, "Textur importieren");
  EXPECT_EQ(d.defaultExt, "bmp");
  EXPECT_TRUE(d.fileMustExist);
  EXPECT_TRUE(d.picturePreview);
  EXPECT_FALSE(d.multiSelect);

  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(WindowStore().PaletteCount, 41);
  EXPECT_EQ(Text(w.PalettesUsedLabel()), "Benutzte Paletten: 41");
  // The new palette 41 is stored as index 40.
  EXPECT_EQ(WindowStore().PalIndex[2], 40);
  // The test picture's pixel value is x + 2 * y. Pixel (5, 3) is byte 323 of the tile and must be
  // 11.
  EXPECT_EQ(WindowStore().TileOf(2)[5 * 64 + 3], 5 + 2 * 3);
  // Offset 1 is green, and green of entry 10 in the picture's table is 255 - 10 = 245.
  EXPECT_EQ(WindowStore().PaletteOf(41)[4 * 10 + 1], 245);
  EXPECT_EQ(w.SelectedPalette(), 41) << "the strip follows the tile to its new palette";
  // The strip had to scroll: it now begins at palette 36, so that 41 is on view as its sixth.
  EXPECT_EQ(w.FirstPalette(), 36);
  // At least one draw, because scrolling to the new palette may draw the strip as well as the
  // refresh does.
  EXPECT_GE(w.PaletteStripDraws(), paletteDraws + 1);
  Image expected(64, 64, 24);
  RenderTile(WindowStore(), expected, 2);
  EXPECT_TRUE(SameImage(w.TileSlots()[1]->Surface(), expected));
  EXPECT_TRUE(w.Changed());
}

TEST_F(CommandTest, ImportWithNewPaletteStopsAt640) {
  MainWindow& w = OpenClean();
  WriteIndexedPicture(dir.File("bild.bmp"));
  // Leaves room for exactly one more palette, so the first import reaches the limit and the second
  // meets it.
  WindowStore().PaletteCount = 639;
  host.AnswerDialog(dir.File("bild.bmp"));
  Click(w.ImportNewPaletteButton());
  EXPECT_EQ(WindowStore().PaletteCount, 640);
  // The last valid index: palette 640 is stored as 639.
  EXPECT_EQ(WindowStore().PalIndex[1], 639);

  // No dialog answer is queued, because the limit must be checked before the dialog opens.
  Click(w.ImportNewPaletteButton());
  EXPECT_EQ(host.Informations(),
            std::vector<std::string>{"Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!"});
  EXPECT_EQ(host.dialogs.size(), 1u) << "no dialog once the limit is reached";
  EXPECT_EQ(WindowStore().PaletteCount, 640);
}

TEST_F(CommandTest, ImportWithNewPaletteRefusesBadImagesBeforeAnythingChanges) {
  MainWindow& w = OpenClean();
  WriteFileBytes(dir.File("kaputt.bmp"), {'B', 'M', 0, 0});
  // A readable picture of the wrong size, so the size check is tested apart from the reading of
  // the file.
  WriteIndexedPicture(dir.File("klein.bmp"), 32, 32);
  for (const char* name : {"kaputt.bmp", "klein.bmp", "fehlt.bmp"}) {
    host.messages.clear();
    host.AnswerDialog(dir.File(name));
    Click(w.ImportNewPaletteButton());
    ASSERT_EQ(host.messages.size(), 1u) << name;
    EXPECT_EQ(host.messages[0].kind, MessageKind::Stop) << name;
    EXPECT_EQ(WindowStore().PaletteCount, 40) << name;
    EXPECT_EQ(WindowStore().PalIndex[1], 1) << name;
    EXPECT_FALSE(w.Changed()) << name;
  }
  // The messages are cleared at the start of each round, so these are the last round's, for the
  // file that does not exist.
  EXPECT_EQ(host.messages[0].text, "Datei nicht gefunden.");
}

TEST_F(CommandTest, ImportIntoSelectedPaletteTakesThePixelValues) {
  MainWindow& w = OpenClean();
  Select(4, 9);
  WriteIndexedPicture(dir.File("bild.bmp"));
  int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();
  host.AnswerDialog(dir.File("bild.bmp"));
  Click(w.ImportExistingPaletteButton());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(WindowStore().PalIndex[4], 8);
  // Pixel (7, 1) has the value 7 + 2 * 1 = 9, taken over as it is and not matched by colour.
  EXPECT_EQ(WindowStore().TileOf(4)[7 * 64 + 1], 7 + 2);
  EXPECT_EQ(w.TileStripDraws(), tileDraws + 1);
  // Palette 9 already has its slot on view and its colours did not change, so its strip needs no
  // new draw.
  EXPECT_EQ(w.PaletteStripDraws(), paletteDraws) << "the palette is on view";
  EXPECT_EQ(w.SelectedPalette(), 9);
  EXPECT_EQ(WindowStore().PaletteCount, 40);
}

// A picture without a colour table whose colours the selected palette lacks: an error box that
// names the imports which remap, and nothing changed.
TEST_F(CommandTest, ImportIntoSelectedPaletteRefusesColoursThePaletteLacks) {
  MainWindow& w = OpenClean();
  Select(4, 9);
  // 24 bits a pixel means no colour table, so there are no entry numbers to take over and the
  // colours themselves must be found in palette 9.
  BmpBuilder(64, 64, 24).Pixel(3, 3, 0x010203).WriteTo(dir.File("fremd.bmp"));
  const Tile before = WindowStore().TileOf(4);
  const int tileDraws = w.TileStripDraws();
  host.AnswerDialog(dir.File("fremd.bmp"));
  Click(w.ImportExistingPaletteButton());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(host.messages[0].caption, "Fehler");
  // The count covers the whole tile, 64 * 64 = 4096 pixels. Only the beginning is compared, since
  // advice on other imports follows.
  EXPECT_EQ(host.messages[0].text.rfind("Das Bild hat Farben, die Palette 9 nicht enthält (4096 von 4096 Pixeln)", 0),
            0u)
      << host.messages[0].text;
  EXPECT_NE(host.messages[0].text.find("„Importieren und auf gewählte Palette umrechnen“"), std::string::npos);
  EXPECT_NE(host.messages[0].text.find("„Importieren und auf passende Palette umrechnen“"), std::string::npos);
  EXPECT_EQ(WindowStore().TileOf(4), before);
  EXPECT_EQ(WindowStore().PalIndex[4], 4 % 40);
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(w.TileStripDraws(), tileDraws);
}

TEST_F(CommandTest, ImportOntoChosenPaletteRemapsTheColours) {
  MainWindow& w = OpenClean();
  Select(2, 6);
  // Every pixel is exactly entry 17 of palette 6.
  const uint8_t* entry = &WindowStore().PaletteOf(6)[4 * 17];
  BmpBuilder bmp(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) bmp.Pixel(x, y, uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0]);
  bmp.WriteTo(dir.File("flach.bmp"));
  host.AnswerDialog(dir.File("flach.bmp"));
  Click(w.ImportOntoChosenPaletteButton());
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  EXPECT_EQ(WindowStore().PalIndex[2], 5);
  // The first and the last byte of the tile, so a remap that stopped early would show.
  EXPECT_EQ(WindowStore().TileOf(2)[0], 17);
  EXPECT_EQ(WindowStore().TileOf(2)[4095], 17);
}

TEST_F(CommandTest, ImportOntoBestPaletteReportsTheChange) {
  MainWindow& w = OpenClean();
  Click(w.TileSlots()[2]);  // tile 3
  // The colours of palette 12, so that palette fits best.
  const Palette& p12 = WindowStore().PaletteOf(12);
  BmpBuilder bmp(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // x * 7 + y runs without gaps from 0 to 63 * 7 + 63 = 504, so modulo 256 the picture uses
      // each entry of palette 12. That sets it apart from the other palettes.
      const uint8_t* e = &p12[4 * ((x * 7 + y) % 256)];
      bmp.Pixel(x, y, uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
    }
  bmp.WriteTo(dir.File("bunt.bmp"));
  host.AnswerDialog(dir.File("bunt.bmp"));
  Click(w.ImportOntoBestPaletteButton());
  ASSERT_EQ(host.Informations().size(), 1u);
  // The search runs over the 40 palettes in use, which is the length its progress window is given.
  EXPECT_EQ(host.progress.front(), "Show Suche passende Palette... 40");
  // The check compares the strip with what was stored and does not demand palette 12 by number.
  EXPECT_EQ(w.SelectedPalette(), WindowStore().PalIndex[3] + 1) << "the strip follows the chosen palette";
  EXPECT_TRUE(w.Changed());
}

// Loading, saving and unsaved changes -----------------------------------------------------------------

TEST_F(CommandTest, LoadKeepsTheStripPositionsAndRedrawsBoth) {
  MainWindow& w = OpenClean();
  // Away from the start, so that a load which reset the strip would be noticed. With the first
  // tile at 100, element 2 of the slots is tile 102.
  w.TileScrollBar()->setValue(100);
  Click(w.TileSlots()[2]);
  int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();
  std::string other = dir.File("andere.sty");
  // A page holds 64 palettes, so 70 need two pages. The new count also gives tile 102 another
  // palette than before.
  WriteFileBytes(other, StandardStyle(2, 70));
  host.AnswerDialog(other);
  Click(w.LoadButton());
  EXPECT_TRUE(host.questions.empty()) << "nothing to lose";
  EXPECT_EQ(host.dialogs.back().name, "StyleOpen");
  EXPECT_EQ(WindowStore().StyleFileName, other);
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + other);
  EXPECT_EQ(Text(w.PalettesUsedLabel()), "Benutzte Paletten: 70");
  EXPECT_EQ(w.FirstTile(), 100);
  EXPECT_EQ(w.SelectedTile(), 102);
  EXPECT_EQ(w.TileStripDraws(), tileDraws + 1);
  EXPECT_GE(w.PaletteStripDraws(), paletteDraws + 1);
  // Tile t has index t % 70 in this file: 102 % 70 = 32, which is palette 33.
  EXPECT_EQ(w.SelectedPalette(), 102 % 70 + 1);
  Image expected(64, 64, 24);
  RenderTile(WindowStore(), expected, 102);
  EXPECT_TRUE(SameImage(w.TileSlots()[2]->Surface(), expected));

  host.AnswerDialog(std::nullopt);
  Click(w.LoadButton());
  EXPECT_EQ(w.TileStripDraws(), tileDraws + 1);
}

TEST_F(CommandTest, SaveWritesTheFileAndKeepsTheBackup) {
  MainWindow& w = OpenClean();
  // Read before the save, because these bytes must turn up in the backup afterwards.
  Bytes before = ReadFileBytes(stylePath);
  Select(1, 9);
  Click(w.ChangePaletteButton());
  Click(w.SaveButton());
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath);
  EXPECT_EQ(ReadFileBytes(WithExtension(stylePath, ".$$$")), before);

  // A wrong value is put into the store first, so that the 8 found after the reload can only have
  // come from the saved file.
  WindowStore().PalIndex[1] = 0;
  ASSERT_TRUE(LoadStyleFile(host, WindowStore(), stylePath).Done());
  EXPECT_EQ(WindowStore().PalIndex[1], 8);
}

// The other program's lock is taken here the Linux way (support/ProcessSync.h); under Wine the
// shared lock is shown by the command-line and file tests.
#ifndef _WIN32
// While another program saves in the same folder, the progress window says what the editor waits
// for, and then goes on with the save's own caption.
TEST_F(CommandTest, SaveTellsThatItWaitsForAnotherProgramsSave) {
  MainWindow& w = OpenClean();
  Select(1, 9);
  Click(w.ChangePaletteButton());
  // The descriptor holds the lock until it is closed; a negative value means that the lock was not
  // obtained.
  int other = LockLikeAnotherProgram(FolderPart(stylePath));
  ASSERT_GE(other, 0);
  // The save runs inside the click below and holds up the test, so the lock has to be released
  // from within this callback. It is called with each progress line and acts on the first one
  // about waiting; setting the descriptor to -1 keeps it from being closed twice.
  host.onProgress = [&](const std::string& line) {
    if (line.starts_with("Reset Warte") && other >= 0) {
      close(other);  // the other save is done
      other = -1;
    }
  };
  Click(w.SaveButton());
  // The callback refers to a local variable of this test, so it is removed before that goes out of
  // scope.
  host.onProgress = nullptr;
  // Reached with an open descriptor when no waiting was reported; the lock must not stay held for
  // the save below.
  if (other >= 0) close(other);
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_FALSE(w.Changed());
  std::vector<std::string> captions;
  for (const std::string& line : host.progress)
    if (line.starts_with("Show") || line.starts_with("Reset")) captions.push_back(line);
  // The steps between the captions are filtered out, which leaves the order: the tiles are
  // converted first, then comes the wait, then the writing.
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Show Konvertiere Texturen... 64", "Reset Warte auf ein anderes Programm... 0",
                                      "Reset Speichere Texturdatei... 3"}));

  // With the folder free, no word of waiting.
  host.progress.clear();
  // A new change is needed, or Changed() would be false below even if the save had done nothing.
  Select(2, 3);
  Click(w.ChangePaletteButton());
  Click(w.SaveButton());
  EXPECT_FALSE(w.Changed());
  for (const std::string& line : host.progress) EXPECT_FALSE(line.starts_with("Reset Warte")) << line;
}
#endif

// "Nein" to writing over another program's change saves nothing and is no failed save: no box, and
// undoing the change brings the window back to the file as it was saved.
TEST_F(CommandTest, DecliningToWriteOverAnotherProgramsChangeKeepsTheSavedState) {
  MainWindow& w = OpenClean();
  Select(1, 9);
  Click(w.ChangePaletteButton());
  // Another content than the one loaded, so the file can be told from both the original and the
  // edited style.
  const Bytes theirs = StandardStyle(1, 30);
  WriteFileBytes(stylePath, theirs);
  host.AnswerQuestion(Answer::No);
  Click(w.SaveButton());
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0],
            "Die Texturdatei wurde inzwischen von einem anderen Programm geändert. Trotzdem speichern?");
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(ReadFileBytes(stylePath), theirs);
  // The change is still unsaved after "Nein"; a command that took the declined save for a finished
  // one would have cleared the mark.
  EXPECT_TRUE(w.Changed());
  w.Commands().Undo();
  EXPECT_FALSE(w.Changed()) << "the undo led back to the content last saved";
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath);
}

// An answer to the question about unsaved changes and what must follow from it. "Nein" goes on
// without saving, and "Abbrechen" does neither.
struct QuestionCase {
  Answer answer;
  // Whether the command that asked, closing or loading, is carried out.
  bool goesOn;
  // Whether the style was written first, which the tests recognise by the backup file beside it.
  bool saved;
};

class UnsavedChangesTest : public CommandTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(UnsavedChangesTest, ClosingAsksFirst) {
  const QuestionCase& c = GetParam();
  MainWindow& w = OpenClean();
  Select(1, 9);
  Click(w.ChangePaletteButton());
  host.AnswerQuestion(c.answer);
  // close() returns false when the window turns the request down, as it must after "Abbrechen".
  EXPECT_EQ(w.close(), c.goesOn);
  EXPECT_EQ(host.questions, std::vector<std::string>{"Die Texturdatei wurde geändert. Änderungen speichern?"});
  EXPECT_EQ(FileExists(WithExtension(stylePath, ".$$$")), c.saved);
  // A window that closes releases the store's tiles; one that stays open must still have them.
  EXPECT_EQ(WindowStore().Tiles == nullptr, c.goesOn);
}

TEST_P(UnsavedChangesTest, LoadingAsksBeforeItsDialog) {
  const QuestionCase& c = GetParam();
  MainWindow& w = OpenClean();
  Select(1, 9);
  Click(w.ChangePaletteButton());
  host.AnswerQuestion(c.answer);
  // After "Abbrechen" no dialog may open, so no answer is left waiting for one.
  if (c.goesOn) host.AnswerDialog(stylePath);
  Click(w.LoadButton());
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.dialogs.size(), c.goesOn ? 1u : 0u);
  EXPECT_EQ(FileExists(WithExtension(stylePath, ".$$$")), c.saved);
  EXPECT_EQ(w.Changed(), !c.goesOn);
  // Index 8 is the edit and 1 is tile 1's own. "Ja" saves the edit and reads it back, "Nein" reads
  // the file without it, and "Abbrechen" keeps it in the store unsaved. So 1 is right for "Nein"
  // alone.
  EXPECT_EQ(WindowStore().PalIndex[1], c.goesOn && !c.saved ? 1 : 8);
}

INSTANTIATE_TEST_SUITE_P(Answers, UnsavedChangesTest,
                         ::testing::Values(QuestionCase{Answer::Yes, true, true}, QuestionCase{Answer::No, true, false},
                                           QuestionCase{Answer::Cancel, false, false}));

TEST_F(CommandTest, FailedSaveKeepsTheWindowOpen) {
  MainWindow& w = OpenClean();
  Select(1, 5);  // another palette than the tile's own, so that the change is one
  Click(w.ChangePaletteButton());
  // With the style file gone the save that "Ja" asks for fails. The window must then stay open,
  // since closing it would lose the change.
  DeleteFile(stylePath);
  host.AnswerQuestion(Answer::Yes);
  EXPECT_FALSE(w.close());
  EXPECT_EQ(host.Errors().size(), 1u);
  EXPECT_TRUE(w.Changed());
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath + "*");
}

TEST_F(CommandTest, DamagedLoadIsSavedOnlyWhenTheUserInsists) {
  Bytes damaged = StandardStyle();
  damaged.resize(damaged.size() - 100);  // the palette index is cut
  // Written before OpenClean(), because the window loads this path when it opens.
  WriteFileBytes(stylePath, damaged);
  MainWindow& w = OpenClean();
  EXPECT_TRUE(w.Commands().LoadIncomplete());
  Select(1, 9);
  Click(w.ChangePaletteButton());

  // No answer is queued for this question, so the host gives the default one.
  Click(w.SaveButton());
  EXPECT_EQ(host.questions,
            std::vector<std::string>{"Die Texturdatei wurde nicht vollständig geladen. Trotzdem speichern?"});
  EXPECT_EQ(ReadFileBytes(stylePath), damaged) << "\"Nein\" is the default";

  host.AnswerQuestion(Answer::Yes);
  Click(w.SaveButton());
  // Once the user has insisted, the file is rewritten and the mark of the incomplete load goes, so
  // a later save has no reason to ask again.
  EXPECT_NE(ReadFileBytes(stylePath), damaged);
  EXPECT_FALSE(w.Commands().LoadIncomplete());
}

}  // namespace

namespace {

// Every command that runs a dialog: a cancelled dialog changes nothing; the tile imports refuse a
// file that is no readable BMP through the default error report, before anything changes.
struct DialogCommand {
  const char* name;
  // A pointer to the getter and not to the button, because the table is built before a window
  // exists.
  QPushButton* (MainWindow::*button)() const;
  const char* dialog;
  // Whether the second half of the test runs, in which the chosen file is no picture. The batch
  // import opens the same dialog but is left out of that half.
  bool readsTileImage;
};

class DialogCommandTest : public CommandTest, public ::testing::WithParamInterface<DialogCommand> {
 protected:
  // A full copy of the tiles, palettes, indexes and palette count, so that a change anywhere in
  // them shows and not just in the selected tile.
  struct Snapshot {
    std::vector<uint8_t> tiles, palettes;
    std::array<uint16_t, PalIndexEntries> palIndex;
    int32_t paletteCount;
    bool operator==(const Snapshot&) const = default;
  };
  // Needs a loaded style, since both pointers are dereferenced. The nested arrays are copied as
  // one run of bytes; sizeof applied to the array object, not the pointer, gives its full length.
  static Snapshot Take() {
    Snapshot s;
    auto* t = reinterpret_cast<const uint8_t*>(WindowStore().Tiles->data());
    s.tiles.assign(t, t + sizeof(*WindowStore().Tiles));
    auto* p = reinterpret_cast<const uint8_t*>(WindowStore().Palettes->data());
    s.palettes.assign(p, p + sizeof(*WindowStore().Palettes));
    s.palIndex = WindowStore().PalIndex;
    s.paletteCount = WindowStore().PaletteCount;
    return s;
  }
};

TEST_P(DialogCommandTest, CancelChangesNothingAndUnreadableImagesAreRefused) {
  const DialogCommand& c = GetParam();
  MainWindow& w = OpenClean();
  Select(2, 3);
  const Snapshot before = Take();
  const int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();

  host.AnswerDialog(std::nullopt);
  // The getter is called on this test's window through the member pointer, which needs the inner
  // brackets.
  Click((w.*c.button)());
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].name, c.dialog);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(Take() == before);
  EXPECT_FALSE(w.Changed());
  // Unchanged counters show that the command ended at the dialog, before its refresh.
  EXPECT_EQ(w.TileStripDraws(), tileDraws);
  EXPECT_EQ(w.PaletteStripDraws(), paletteDraws);

  if (!c.readsTileImage) return;
  WriteFileBytes(dir.File("kein.bmp"), {'k', 'e', 'i', 'n', ' ', 'B', 'M', 'P'});
  host.AnswerDialog(dir.File("kein.bmp"));
  Click((w.*c.button)());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
  EXPECT_EQ(host.messages[0].caption, "Tilewerk");
  EXPECT_TRUE(Take() == before);
  EXPECT_FALSE(w.Changed());
  // The count is still the one from before both clicks: a refused picture causes no redraw either.
  EXPECT_EQ(w.TileStripDraws(), tileDraws);
}

// The last argument names each case after its command. GoogleTest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, DialogCommandTest,
    ::testing::Values(
        DialogCommand{"Load", &MainWindow::LoadButton, "StyleOpen", false},
        DialogCommand{"ExportTile", &MainWindow::ExportTileButton, "TileSave", false},
        DialogCommand{"ExportPalette", &MainWindow::ExportPaletteButton, "PaletteSave", false},
        DialogCommand{"ImportPalette", &MainWindow::ImportPaletteButton, "PaletteOpen", false},
        DialogCommand{"ImportNewPalette", &MainWindow::ImportNewPaletteButton, "TileOpen", true},
        DialogCommand{"ImportExistingPalette", &MainWindow::ImportExistingPaletteButton, "TileOpen", true},
        DialogCommand{"ImportBestPalette", &MainWindow::ImportOntoBestPaletteButton, "TileOpen", true},
        DialogCommand{"ImportChosenPalette", &MainWindow::ImportOntoChosenPaletteButton, "TileOpen", true},
        DialogCommand{"BatchImport", &MainWindow::BatchImportButton, "TileOpen", false}),
    [](const ::testing::TestParamInfo<DialogCommand>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace tilewerk
