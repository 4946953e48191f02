// The operations both front ends call: for each its main path, its limit and its failure, the
// outcome (done, partly done, carried on after its own error box, refused, failed; changed or not) and the box it
// showed. Each case runs as a step of an undo history, so that "changed" is checked against the step the editor would
// record.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ops/StyleDocument.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "platform/FileAccess.h"
#include "store/StyleStore.h"
#include "store/UndoHistory.h"
#include "support/BmpBuilder.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"
#include "support/DocumentSetUp.h"

namespace tilewerk {

namespace {

// This file's own document and its host, which each test finds as new.
RecordingHost host;
// The three globals initialise in the order they are written, which they need: document is built
// on host, and store is a reference to document's own store. The case table below uses document
// and store by name, so its lambdas need no captures.
StyleDocument document(host);
StyleStore& store = StoreToSetUp(document);

// The header announces 256 colours whatever entryLines says. With 256 the file is whole; with 255
// it ends one line early, so the reader runs past the end of the file on the last colour, which is
// the failure the CutShort case expects.
void WriteJasc(const std::string& path, int entryLines) {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int i = 0; i < entryLines; ++i) text += "1 2 3\r\n";
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// The document, store and host outlive each test, so the fixture brings them back to a known
// state: the store is reset and loaded from a fresh style file, and the pictures and palettes the
// cases name are written into a folder of the test's own.
class OperationsTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE ends SetUp at once if the style does not load, and the test body is then not run.
  // The messages are cleared last so that nothing shown during the set-up counts as a box of the
  // case.
  void SetUp() override {
    host.Clear();
    store.Reset();
    WriteFileBytes(dir.File("style.sty"), StandardStyle());
    ASSERT_TRUE(LoadStyle(document, dir.File("style.sty")).Done());
    WriteIndexedPicture(dir.File("tile.bmp"));
    // Half the height of a tile: a tile import asks for 64 rows and finds 32, which is where the
    // row index error of the ImportSmallTile cases comes from.
    WriteIndexedPicture(dir.File("small.bmp"), 32, 32);
    // 16 x 16 gives 256 pixels, one for each entry of a palette.
    BmpBuilder(16, 16, 24).Pixel(3, 0, 0x102030).WriteTo(dir.File("swatch.bmp"));
    WriteJasc(dir.File("good.pal"), 256);
    WriteJasc(dir.File("short.pal"), 255);
    // A file whose ending says JASC palette and whose content does not. The ending alone picks the
    // reader, so the mistake is found when the content is read, before any entry of the palette is
    // changed.
    WriteFileBytes(dir.File("gif.pal"), {'G', 'I', 'F', '8', '9', 'a', '\r', '\n'});
    host.messages.clear();
  }
  // Leaves no loaded style behind in the shared store for tests that do not use this fixture.
  void TearDown() override { store.Reset(); }

  TempDir dir;
};

// One row of the table: what to set up, what to call, and what must come of it. The table is built
// before any test has its folder, so run is handed the folder when the case is carried out.
struct OperationCase {
  const char* name;
  // Called after SetUp and before the undo history exists, so what it does to the store is not
  // part of the recorded step.
  std::function<void()> prepare;  // the store or the files as the case needs them
  std::function<Outcome(const TempDir&)> run;
  Result result;
  // What the outcome must say about the store, apart from how the operation ended: a failed or
  // carried-on operation can have changed it, and a finished one, such as an export, can have left
  // it alone.
  bool changed;
  MessageKind box;   // the kind of the one box shown; ignored when text is empty
  const char* text;  // its text, or the start of it; empty: no box at all
};

// For cases that need only what SetUp made. It stands in the table because prepare is called for
// every case, and calling an empty std::function throws.
void Nothing() {}

// The names are resolved against the test's folder without a check that the files exist, so a
// batch can be given a picture that is not there.
std::vector<std::string> Paths(const TempDir& dir, std::initializer_list<const char*> names) {
  std::vector<std::string> paths;
  for (const char* name : names) paths.push_back(dir.File(name));
  return paths;
}

// The expected values rest on the state SetUp leaves: 40 palettes in use and tile 5 on palette 6.
// So giving tile 5 palette 7 is a change, while giving it palette 6 is done without one. Palette
// numbers here count from 1. Where the text is empty the box kind is a mere filler. A text may be
// just the beginning of the box, for instance where a number or a system message follows. The
// names must be unique, and a name starting with "Load" switches off the check of the undo step.
const OperationCase kCases[] = {
    // Giving a tile a palette.
    {"GivePalette", Nothing, [](const TempDir&) { return GivePalette(document, 5, 7); }, Result::Done, true, MessageKind::Error,
     ""},
    {"GivePaletteItHasAlready", Nothing, [](const TempDir&) { return GivePalette(document, 5, 6); }, Result::Done, false,
     MessageKind::Error, ""},
    {"GivePaletteBeyond640", Nothing, [](const TempDir&) { return GivePalette(document, 5, 641); }, Result::Failed, false,
     MessageKind::Stop, "Fehler bei Bereichsprüfung."},
    // An empty palette (beyond the 40 in use, every byte zero) would make the tile black.
    {"GivePaletteEmptyRefused", Nothing,
     [](const TempDir&) { return GivePalette(document, 5, 45, EmptyPalette::Refuse); }, Result::Failed, false,
     MessageKind::Error,
     "Palette 45 ist leer: benutzt werden nur die Paletten 1 bis 40, und eine Textur in dieser Palette ist ganz schwarz. "
     "Mit --force wird sie trotzdem verwendet. Es wurde nichts geändert."},
    {"GivePaletteEmptyWithNoneInUse", [] { store.PaletteCount = 0; },
     [](const TempDir&) { return GivePalette(document, 5, 45, EmptyPalette::Refuse); }, Result::Failed, false,
     MessageKind::Error, "Palette 45 ist leer: es wird noch keine Palette benutzt, und eine Textur"},
    {"GivePaletteEmptyAnsweredNo", Nothing,
     [](const TempDir&) { return GivePalette(document, 5, 45, EmptyPalette::Ask); }, Result::Declined, false,
     MessageKind::Error, ""},
    {"GivePaletteEmptyForced", Nothing,
     [](const TempDir&) { return GivePalette(document, 5, 45, EmptyPalette::Take); }, Result::Done, true,
     MessageKind::Error, ""},
    {"GivePaletteBeyondTheCountWithColours", [] { store.PaletteOf(45)[4 * 7 + 1] = 1; },
     [](const TempDir&) { return GivePalette(document, 5, 45, EmptyPalette::Refuse); }, Result::Done, true,
     MessageKind::Error, ""},

    // Palette imports, every kind.
    {"ImportJascPalette", Nothing, [](const TempDir& d) { return ImportPalette(document, d.File("good.pal"), 3); }, Result::Done,
     true, MessageKind::Error, ""},
    {"ImportJascPaletteOfWrongFormat", Nothing, [](const TempDir& d) { return ImportPalette(document, d.File("gif.pal"), 3); },
     Result::CarriedOn, false, MessageKind::Error, "Fehler beim Laden der Palette: \rFalsches Dateiformat!"},
    {"ImportJascPaletteCutShort", Nothing, [](const TempDir& d) { return ImportPalette(document, d.File("short.pal"), 3); },
     Result::CarriedOn, true, MessageKind::Error,
     "Fehler beim Laden der Palette: \rFalsches Dateiformat: Lesen hinter Dateiende!"},
    {"ImportSwatch", Nothing, [](const TempDir& d) { return ImportPalette(document, d.File("swatch.bmp"), 3); }, Result::Done,
     true, MessageKind::Error, ""},
    {"ImportPicturePalette", Nothing, [](const TempDir& d) { return ImportPalette(document, d.File("tile.bmp"), 3); },
     Result::Done, true, MessageKind::Error, ""},
    {"ImportPaletteOfUnknownKind", Nothing, [](const TempDir& d) { return ImportPalette(document, d.File("farben.txt"), 3); },
     Result::Failed, false, MessageKind::Error, UnreadableKindText},
    {"ImportMissingPicturePalette", Nothing, [](const TempDir& d) { return ImportPalette(document, d.File("fehlt.bmp"), 3); },
     Result::Failed, false, MessageKind::Stop, "Datei nicht gefunden."},

    // Palette exports.
    {"ExportJascPalette", Nothing, [](const TempDir& d) { return ExportPalette(document, d.File("out.PAL"), 3); }, Result::Done,
     false, MessageKind::Error, ""},
    {"ExportSwatch", Nothing, [](const TempDir& d) { return ExportPalette(document, d.File("out.png"), 3); }, Result::Done, false,
     MessageKind::Error, ""},
    {"ExportPaletteOfUnknownKind", Nothing, [](const TempDir& d) { return ExportPalette(document, d.File("out.gif"), 3); },
     Result::Failed, false, MessageKind::Error, WrongExtensionText},
    {"ExportJascPaletteIntoNoFolder", Nothing,
     [](const TempDir& d) { return ExportPalette(document, d.File("fehlt/out.pal"), 3); }, Result::CarriedOn, false,
     MessageKind::Error, "Fehler beim Speichern der Palette: \r"},

    // The four tile imports.
    {"ImportTileWithNewPalette", Nothing,
     [](const TempDir& d) { return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::New); }, Result::Done, true,
     MessageKind::Error, ""},
    {"ImportTileWithNewPaletteAt640", [] { store.PaletteCount = MaxPalettes; },
     [](const TempDir& d) { return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::New); }, Result::Refused, false,
     MessageKind::Information, PaletteLimitText.c_str()},
    {"ImportSmallTileWithNewPalette", Nothing,
     [](const TempDir& d) { return ImportTile(document, d.File("small.bmp"), 2, TileImportMode::New); }, Result::Failed, false,
     MessageKind::Stop, "Bereichsüberschreitung bei Zeilenindex."},
    {"ImportTileIntoPalette", Nothing,
     [](const TempDir& d) { return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::Existing, 9); }, Result::Done,
     true, MessageKind::Error, ""},
    {"ImportSmallTileIntoPalette", Nothing,
     [](const TempDir& d) { return ImportTile(document, d.File("small.bmp"), 2, TileImportMode::Existing, 9); }, Result::Failed,
     false, MessageKind::Stop, "Bereichsüberschreitung bei Zeilenindex."},
    {"ImportTileOntoBestPalette", Nothing,
     [](const TempDir& d) { return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::Best); }, Result::Done, true,
     MessageKind::Information, "Bei der Übertragung wurde das Bild um "},
    {"ImportTileOntoBestPaletteWithNoneInUse",
     [] {
       // Palettes with content are in use: none in use means none with content.
       store.PaletteCount = 0;
       for (Palette& palette : *store.Palettes) palette.fill(0);
     },
     [](const TempDir& d) { return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::Best); }, Result::Failed, false,
     MessageKind::Stop, "Fehler bei Bereichsprüfung."},
    {"ImportTileOntoPalette", Nothing,
     [](const TempDir& d) { return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::Remap, 9); }, Result::Done, true,
     MessageKind::Error, ""},
    {"ImportTileOntoEmptyPaletteRefused", Nothing,
     [](const TempDir& d) {
       // The picture is missing on purpose: the box must still be the one about the empty palette,
       // which shows that the palette is checked before the picture is opened.
       return ImportTile(document, d.File("fehlt.bmp"), 2, TileImportMode::Remap, 45, EmptyPalette::Refuse);
     },
     Result::Failed, false, MessageKind::Error, "Palette 45 ist leer: benutzt werden nur die Paletten 1 bis 40"},
    {"ImportTileOntoEmptyPaletteForced", Nothing,
     [](const TempDir& d) {
       // A tile has 64 x 64 = 4096 pixels, so the box counts all but 16 of them. The import is
       // still Done: the box only informs.
       return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::Remap, 45, EmptyPalette::Take);
     },
     Result::Done, true, MessageKind::Information,
     "4080 Pixel liegen jetzt auf Farbe 0, die das Spiel durchsichtig zeigt."},
    {"ImportTileOntoPaletteBeyond640", Nothing,
     [](const TempDir& d) { return ImportTile(document, d.File("tile.bmp"), 2, TileImportMode::Remap, 641); }, Result::Failed,
     false, MessageKind::Stop, "Fehler bei Bereichsprüfung."},

    // Tile exports.
    {"ExportTile", Nothing, [](const TempDir& d) { return ExportTile(document, 4, d.File("tile.png")); }, Result::Done, false,
     MessageKind::Error, ""},
    {"ExportTileWithDamagedIndex", [] { store.PalIndexOf(4) = MaxPalettes; },
     [](const TempDir& d) { return ExportTile(document, 4, d.File("out.bmp")); }, Result::Failed, false, MessageKind::Stop,
     "Fehler bei Bereichsprüfung."},
    {"ExportAllWithDamagedIndex", [] { store.PalIndexOf(4) = MaxPalettes; },
     [](const TempDir& d) { return ExportAll(document, d.File("alles")); }, Result::PartlyDone, false, MessageKind::Stop,
     "Textur 4 übersprungen: Fehler bei Bereichsprüfung."},

    // The batch import.
    {"ImportBatch", Nothing,
     [](const TempDir& d) {
       // The same picture twice, for two different tiles: repeated paths are accepted.
       return ImportBatch(document, Paths(d, {"tile.bmp", "tile.bmp"}), ListedTargets({7, 8}));
     },
     Result::Done, true, MessageKind::Error, ""},
    {"ImportBatchAt640", [] { store.PaletteCount = MaxPalettes; },
     [](const TempDir& d) { return ImportBatch(document, Paths(d, {"tile.bmp"}), ListedTargets({7})); }, Result::Refused, false,
     MessageKind::Information, PaletteLimitText.c_str()},
    {"ImportBatchOfMoreThan30", Nothing,
     [](const TempDir& d) {
       // One path repeated MaxBatchImages + 1 times, one more than allowed. The picture exists and
       // can be read, so the number alone is the reason for the refusal.
       return ImportBatch(document, std::vector<std::string>(MaxBatchImages + 1, d.File("tile.bmp")), ProposedTargets(1, 31));
     },
     Result::Refused, false, MessageKind::Information, BatchLimitText.c_str()},
    {"ImportBatchWithAMissingPicture", Nothing,
     [](const TempDir& d) {
       // The first picture is good, yet the case expects no change: the missing second one is
       // noticed before tile 7 is written.
       return ImportBatch(document, Paths(d, {"tile.bmp", "fehlt.bmp"}), ListedTargets({7, 8}));
     },
     Result::Failed, false, MessageKind::Stop, "Datei nicht gefunden."},
    // The second pass writes tile 7, then meets the target outside 1..991.
    {"ImportBatchFailingInItsSecondPass", Nothing,
     [](const TempDir& d) {
       // Tile 7 is not put back when target 0 fails, so the outcome is both Failed and changed,
       // and the history must hold a step with which the user can undo the half-done batch.
       return ImportBatch(document, Paths(d, {"tile.bmp", "tile.bmp"}), ListedTargets({7, 0}));
     },
     Result::Failed, true, MessageKind::Stop, "Fehler bei Bereichsprüfung."},

    // Loading and saving.
    {"SaveStyle", Nothing, [](const TempDir& d) { return SaveStyle(document, d.File("style.sty")); }, Result::Done, false,
     MessageKind::Error, ""},
    {"SaveStyleIntoNoFolder", Nothing, [](const TempDir& d) { return SaveStyle(document, d.File("fehlt/style.sty")); },
     Result::CarriedOn, false, MessageKind::Error, "Fehler beim Speichern der Texturdatei: "},
    {"LoadMissingStyle", Nothing, [](const TempDir& d) { return LoadStyle(document, d.File("fehlt.sty")); }, Result::CarriedOn,
     true, MessageKind::Error, "Fehler beim Laden der Texturdatei: \rDatei nicht gefunden"},

    // Pictures converted.
    {"ConvertPicture", Nothing, [](const TempDir& d) { return ConvertPicture(document, d.File("tile.bmp"), d.File("c.bmp")); },
     Result::Done, false, MessageKind::Error, ""},
    {"ConvertMissingPicture", Nothing,
     [](const TempDir& d) { return ConvertPicture(document, d.File("fehlt.bmp"), d.File("c.bmp")); }, Result::Failed, false,
     MessageKind::Stop, "Datei nicht gefunden."},
};

// Takes the fixture's set-up and adds a row of the table as the parameter, so each case starts
// from a freshly loaded style.
class OperationOutcomeTest : public OperationsTest, public ::testing::WithParamInterface<OperationCase> {};

// Three accounts of one operation are compared: the outcome it returns, the step the undo history
// records, and the boxes the host is shown.
TEST_P(OperationOutcomeTest, TellsHowItEnded) {
  const OperationCase& c = GetParam();
  c.prepare();
  host.messages.clear();
  // Created after prepare and before the operation, so that the operation's own changes are all it
  // sees.
  UndoHistory history{store};
  Outcome outcome;
  // Run returns whether it recorded a step, so the outcome has to leave the lambda through the
  // captured variable.
  const bool stepRecorded = history.Run([&] { outcome = c.run(dir); });
  // The operation gathers its messages in the outcome; they are shown here, after the step is
  // closed, and the checks on host.messages below depend on this call.
  host.Show(outcome);

  EXPECT_EQ(outcome.result, c.result);
  EXPECT_EQ(outcome.changed, c.changed);
  // A load replaces the store outright, which the editor does not keep as a step.
  if (std::string(c.name).rfind("Load", 0) != 0) {
    // Checks the outcome's claim against the store itself: an operation that reports a change it
    // did not make, or keeps quiet about one it made, fails here.
    EXPECT_EQ(stepRecorded, outcome.changed) << "the undo step";
  }
  if (std::string(c.text).empty()) {
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  } else {
    // ASSERT rather than EXPECT, because the lines below index the first message.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].kind, c.box);
    // rfind with position 0 can match only at the very start, so this asks whether the box begins
    // with the expected text.
    EXPECT_EQ(host.messages[0].text.rfind(c.text, 0), 0u) << host.messages[0].text;
  }
}

// Names each test after its row instead of its position, so rows can be added or moved without
// renaming the others. GoogleTest accepts only letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(Operations, OperationOutcomeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                           return std::string(info.param.name);
                         });

// The command-line tool once wrote the palette index before it looked at the picture: a picture too
// small for a tile left the tile with the new palette and its old pixels.
TEST_F(OperationsTest, ARefusedPictureLeavesThePaletteIndexAsItWas) {
  const uint16_t before = store.PalIndexOf(2);
  const Tile pixels = store.TileOf(2);
  // The modes run one after another on the same tile without a reload, so each must leave it
  // untouched for the next to start from the same state.
  for (TileImportMode mode : {TileImportMode::Existing, TileImportMode::Remap, TileImportMode::New}) {
    EXPECT_EQ(ImportTile(document, dir.File("small.bmp"), 2, mode, 9).result, Result::Failed);
    EXPECT_EQ(store.PalIndexOf(2), before);
    EXPECT_EQ(store.TileOf(2), pixels);
  }
  // The New mode would have made this 41: the palette too must not be added before the picture has
  // proved large enough.
  EXPECT_EQ(store.PaletteCount, 40);
}

// What the operations leave behind on their main paths, beyond their outcome.
TEST_F(OperationsTest, MainPathsChangeWhatTheySay) {
  // The steps of this test build on each other. The count goes from 40 to 41 here, stays there
  // through the Existing import, and reaches 42 with the batch.
  ASSERT_TRUE(ImportTile(document, dir.File("tile.bmp"), 2, TileImportMode::New).Done());
  EXPECT_EQ(store.PaletteCount, 41);
  // The index holds palette numbers less one: the new palette 41 is stored as 40, and palette 9
  // below as 8.
  EXPECT_EQ(store.PalIndexOf(2), 40);
  // Pixels lie row by row, 64 to a row, so this is x = 3, y = 5, whose entry in the picture is 5 +
  // 2 * 3 = 11. It arrives unchanged, as entries are taken over and not matched by colour.
  EXPECT_EQ(store.TileOf(2)[5 * 64 + 3], 5 + 2 * 3);

  ASSERT_TRUE(ImportTile(document, dir.File("tile.bmp"), 3, TileImportMode::Existing, 9).Done());
  EXPECT_EQ(store.PalIndexOf(3), 8);
  EXPECT_EQ(store.TileOf(3)[5 * 64 + 3], 5 + 2 * 3);

  // 990 and two pictures end exactly at 991, so the targets are not moved. Both tiles end on
  // palette 42, stored as 41: the batch adds one palette for the two, not one each.
  ASSERT_TRUE(ImportBatch(document, Paths(dir, {"tile.bmp", "tile.bmp"}), ProposedTargets(990, 2)).Done());
  EXPECT_EQ(store.PaletteCount, 42);
  EXPECT_EQ(store.PalIndexOf(990), 41);
  EXPECT_EQ(store.PalIndexOf(991), 41);
}

TEST(ProposedTargets, MoveDownSoThatTheLastIs991AtMost) {
  struct Case {
    int32_t selected;
    size_t count;
    int32_t first;
  };
  // 980 with 20 tiles would end at 999, so the start moves down to 991 - 20 + 1 = 972. 962 with 30
  // ends exactly at 991 and stays; 961 ends at 990 and stays as well.
  for (const Case& c : {Case{5, 3, 5}, Case{980, 20, 972}, Case{962, 30, 962}, Case{961, 30, 961}}) {
    const TargetTiles targets = ProposedTargets(c.selected, c.count);
    // Targets count from 1 like the tiles, so slot 0 stays zero, and so do the slots behind the
    // last picture.
    EXPECT_EQ(targets[0], 0);
    for (size_t i = 1; i <= c.count; ++i) EXPECT_EQ(targets[i], c.first + static_cast<int32_t>(i) - 1);
    for (size_t i = c.count + 1; i < targets.size(); ++i) EXPECT_EQ(targets[i], 0);
  }
}

TEST(PaletteFileNames, KindByEndingAndExtensionByFilter) {
  // Upper and lower case make no difference to the ending, and a name without an ending is of
  // unknown kind.
  EXPECT_EQ(PaletteFileKindOf("a/b.Pal"), PaletteFileKind::Jasc);
  EXPECT_EQ(PaletteFileKindOf("b.BMP"), PaletteFileKind::Picture);
  EXPECT_EQ(PaletteFileKindOf("b.png"), PaletteFileKind::Picture);
  EXPECT_EQ(PaletteFileKindOf("b.gif"), PaletteFileKind::Unknown);
  EXPECT_EQ(PaletteFileKindOf("b"), PaletteFileKind::Unknown);
  const std::vector<FilterEntry> filter = {{"JASC-Paletten", "*.pal"}, {"Bitmaps", "*.bmp"}, {"Alle Dateien", "*.*"}};
  // The filter number counts from 1, as file dialogs do. "*.*" names no extension and adds none,
  // and a name that already has one keeps it even when the filter asks for another.
  EXPECT_EQ(WithFilterExtension("b", filter, 1), "b.pal");
  EXPECT_EQ(WithFilterExtension("b", filter, 2), "b.bmp");
  EXPECT_EQ(WithFilterExtension("b", filter, 3), "b");
  EXPECT_EQ(WithFilterExtension("b.txt", filter, 1), "b.txt");
  // The open dialog's picture entry lists two endings: its first one counts.
  const std::vector<FilterEntry> open = {{"Bitmaps", "*.bmp *.png"}};
  EXPECT_EQ(WithFilterExtension("b", open, 1), "b.bmp");
}

TEST(LimitTexts, NameTheLimitsThatHold) {
  // The numbers are written out instead of taken from MaxPalettes and MaxBatchImages, so a changed
  // limit in the texts the user reads does not pass unnoticed.
  EXPECT_EQ(PaletteLimitText, "Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!");
  EXPECT_EQ(BatchLimitText, "Es können nur maximal 30 Texturen auf einmal importiert werden!");
}

}  // namespace

}  // namespace tilewerk
