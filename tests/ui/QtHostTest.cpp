// The Qt host (boxes, file dialogs, German texts) and the default error report.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "UiTestSupport.h"
#include "platform/Errors.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

// A path of Qt's, which names files with "/", as the system writes it (as the temporary folder's).
std::string NativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// The order of the buttons in a QMessageBox depends on the platform's style, so the texts are
// sorted to compare alike everywhere. The "&" of a shortcut stays in the text and sorts before
// letters: "&Ja", "&Nein", "Abbrechen".
std::vector<std::string> ButtonTexts(QMessageBox* box) {
  std::vector<std::string> texts;
  for (QAbstractButton* b : box->buttons()) texts.push_back(b->text().toStdString());
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Captions and patterns alternate between the bars, so four parts make two entries.
TEST(FilterText, SplitsIntoEntriesAndNamesThemForQt) {
  auto entries = FilterFromText("GTA2-Texturdateien|*.sty|Alle Dateien|*.*");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].caption, "Alle Dateien");
  // The entry keeps "*.*" as written; only NameFilterOf turns it into "*", since as a wildcard
  // "*.*" would miss names without a dot.
  EXPECT_EQ(entries[1].pattern, "*.*");
  EXPECT_EQ(NameFilterOf(entries[0]).toStdString(), "GTA2-Texturdateien (*.sty)");
  EXPECT_EQ(NameFilterOf(entries[1]).toStdString(), "Alle Dateien (*)");
  // Qt separates patterns by blanks. Semicolons and blanks are both taken as separators, a doubled
  // blank yields no empty pattern, and "*.*" is translated at any place in the list.
  EXPECT_EQ(NameFilterOf({"Bilder", "*.bmp;*.dib"}).toStdString(), "Bilder (*.bmp *.dib)");
  EXPECT_EQ(NameFilterOf({"Bitmaps", "*.bmp *.png"}).toStdString(), "Bitmaps (*.bmp *.png)");
  EXPECT_EQ(NameFilterOf({"Alles", "*.png  *.*"}).toStdString(), "Alles (*.png *)");
  EXPECT_TRUE(FilterFromText("").empty());
}

// One host serves all the blocks, each with a fresh QFileDialog, so whatever carries over from one
// block to the next was kept by the host under the spec's name.
TEST(QtHostDialogs, PreparedAsTheSpecSaysAndRememberedPerName) {
  QtHost host;
  FileDialogSpec open{"StyleOpen",
                      false,
                      "Texturdatei öffnen",
                      FilterFromText("GTA2-Texturdateien|*.sty|Alle Dateien|*.*"),
                      "sty",
                      true,
                      true,
                      false,
                      false};
  {
    QFileDialog d;
    host.PrepareFileDialog(d, open);
    EXPECT_EQ(d.windowTitle().toStdString(), "Texturdatei öffnen");
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(d.defaultSuffix().toStdString(), "sty");
    EXPECT_EQ(d.nameFilters(), (QStringList{"GTA2-Texturdateien (*.sty)", "Alle Dateien (*)"}));
    // With HideNameFilterDetails set, Qt returns the selected filter without its patterns, while
    // nameFilters() still lists them in full.
    EXPECT_EQ(d.selectedNameFilter().toStdString(), "GTA2-Texturdateien");
    EXPECT_TRUE(d.testOption(QFileDialog::HideNameFilterDetails));
  }

  TempDir dir;
  WriteFileBytes(dir.File("a.dat"), {1});
  {
    QFileDialog d;
    host.PrepareFileDialog(d, open);
    d.selectNameFilter("Alle Dateien (*)");
    d.selectFile(QString::fromStdString(dir.File("a.dat")));
    // The dialog is never run: the selection is made by hand and read from it. This call also
    // stores folder and filter for the next use. The filter index counts from 1, so the second
    // entry gives 2.
    FileDialogResult r = host.TakeFileDialogResult(d, open);
    ASSERT_EQ(r.paths.size(), 1u);
    EXPECT_EQ(r.paths[0], dir.File("a.dat"));
    EXPECT_EQ(r.filterIndex, 2);
  }
  {
    QFileDialog d;
    host.PrepareFileDialog(d, open);
    EXPECT_EQ(d.selectedNameFilter().toStdString(), "Alle Dateien") << "filter index kept";
    EXPECT_EQ(NativePath(d.directory().absolutePath()), dir.Path()) << "last path kept";
  }
  {
    FileDialogSpec save{
        "PaletteSave", true, "Palette speichern", FilterFromText("JASC-Palette|*.pal|Bitmap|*.bmp"), "pal", true, false,
        true,          false};
    QFileDialog d;
    // "StyleOpen" is at its second filter by now; "PaletteSave" has not been used yet and so
    // starts at its first.
    host.PrepareFileDialog(d, save);
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d.fileMode(), QFileDialog::AnyFile);
    EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(d.selectedNameFilter().toStdString(), "JASC-Palette") << "another dialog, its own memory";
    save.overwritePrompt = false;
    // The same dialog is prepared a second time, so the option must follow the spec's current
    // value.
    host.PrepareFileDialog(d, save);
    EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite));
  }
  {
    // The last value, true here and false in the specs above, is what allows several files to be
    // chosen.
    FileDialogSpec many{"TileOpen", false, "Bild", FilterFromText("Bitmaps|*.bmp"), "bmp", true, true, false, true};
    QFileDialog d;
    host.PrepareFileDialog(d, many);
    EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFiles);
  }
}

// A filter the command names is shown first, before the one of the dialog's last use.
TEST(QtHostDialogs, TheFilterTheCommandNamesComesFirst) {
  QtHost host;
  FileDialogSpec spec;
  spec.name = "TileSave";
  spec.save = true;
  // The second and third entry share the pattern "*.png", so an index worked out from the pattern
  // alone could not tell 3 from 2.
  spec.filter = FilterFromText("Bitmaps|*.bmp|PNG-Bilder|*.png|PNG, 8 Bit mit Palette der Textur|*.png");
  // Index 3 goes first, so that in the second round the named 2 has to win over a remembered 3.
  // Taking the result without touching the dialog must give back the index that was named.
  for (int index : {3, 2}) {
    QFileDialog d;
    spec.filterIndex = index;
    host.PrepareFileDialog(d, spec);
    EXPECT_EQ(d.selectedNameFilter().toStdString(), spec.filter[static_cast<size_t>(index - 1)].caption);
    EXPECT_EQ(host.TakeFileDialogResult(d, spec).filterIndex, index);
  }
  QFileDialog d;
  // 0 names no filter, so the memory decides. The last round left 2 there, which is
  // spec.filter[1].
  spec.filterIndex = 0;
  host.PrepareFileDialog(d, spec);
  EXPECT_EQ(d.selectedNameFilter().toStdString(), spec.filter[1].caption) << "the last use's";
}

TEST(QtHostDialogs, AnExportProposesItsNameInTheFolderOfItsLastUse) {
  QtHost host;
  TempDir dir;
  FileDialogSpec spec;
  spec.name = "TileSave";
  spec.save = true;
  spec.title = "Textur exportieren";
  spec.filter = FilterFromText("Bitmaps|*.bmp|Alle Dateien|*.*");
  spec.proposedName = "textur-017.bmp";
  {
    QFileDialog d;
    host.PrepareFileDialog(d, spec);
    ASSERT_EQ(d.selectedFiles().size(), 1);
    // With no last use yet the folder is not the test's to know, so only the file name is
    // compared.
    EXPECT_EQ(QFileInfo(d.selectedFiles()[0]).fileName().toStdString(), "textur-017.bmp");
    // The user puts it somewhere of their own, under a name of their own.
    d.selectFile(QString::fromStdString(dir.File("eigen.bmp")));
    host.TakeFileDialogResult(d, spec);
  }
  // What carries over is the folder alone: the user's "eigen.bmp" is not proposed again, and the
  // new name lands beside it in dir.
  spec.proposedName = "textur-018.bmp";
  QFileDialog d;
  host.PrepareFileDialog(d, spec);
  EXPECT_EQ(NativePath(d.directory().absolutePath()), dir.Path());
  ASSERT_EQ(d.selectedFiles().size(), 1);
  EXPECT_EQ(NativePath(d.selectedFiles()[0]), dir.File("textur-018.bmp"));
}

TEST(QtHostDialogs, RunsTheDialogAndReportsCancel) {
  QtHost host;
  TempDir dir;
  WriteFileBytes(dir.File("demo.sty"), {1, 2, 3});
  FileDialogSpec spec{"StyleOpen",
                      false,
                      "Texturdatei öffnen",
                      FilterFromText("GTA2-Texturdateien|*.sty|Alle Dateien|*.*"),
                      "sty",
                      true,
                      true,
                      false,
                      false};

  std::string seenTitle;
  // RunFileDialog does not return before the dialog is closed, so the handler that answers it has
  // to be set up first.
  WhenModalAppears([&](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    seenTitle = d->windowTitle().toStdString();
    d->selectFile(QString::fromStdString(dir.File("demo.sty")));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so through
    // the base pointer it still runs the file dialog's own checks.
    static_cast<QDialog*>(d)->accept();
  });
  auto chosen = host.RunFileDialog(spec);
  EXPECT_EQ(seenTitle, "Texturdatei öffnen");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->paths, std::vector<std::string>{dir.File("demo.sty")});
  EXPECT_EQ(chosen->filterIndex, 1);

  // Cancelling yields an empty optional, not a result with an empty list of paths.
  WhenModalAppears([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(host.RunFileDialog(spec).has_value());
}

TEST(QtHostDialogs, SaveDialogRefusesANameInAMissingFolderAndStaysOpen) {
  QtHost host;
  TempDir dir;
  FileDialogSpec spec{
      "TileSave", true, "Textur exportieren", FilterFromText("Bitmaps|*.bmp"), "bmp", true, false, false, false, false};
  // The folder "nirgends" is not created, so the dialog has to refuse this path.
  const std::string missing = dir.File("nirgends") + "/tile.bmp";

  std::string boxText;
  bool openAfterBox = false;
  WhenModalAppears([&](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    d->selectFile(QString::fromStdString(missing));
    // The refusal box is opened from within accept() below and holds it up until answered, so its
    // handler must be waiting before that call.
    WhenModalAppears([&](QWidget* box) {
      boxText = static_cast<QMessageBox*>(box)->text().toStdString();
      static_cast<QDialog*>(box)->accept();
    });
    static_cast<QDialog*>(d)->accept();
    // Read after the box is gone: the refusal must leave the dialog open for another name.
    openAfterBox = d->isVisible();
    // A name in a folder that exists is taken.
    d->selectFile(QString::fromStdString(dir.File("tile.bmp")));
    static_cast<QDialog*>(d)->accept();
  });
  auto chosen = host.RunFileDialog(spec);
  EXPECT_TRUE(openAfterBox);
  EXPECT_NE(boxText.find(dir.File("nirgends")), std::string::npos) << boxText;
  // Qt's untranslated message contains the word "Directory", so finding it would mean the German
  // text was not used.
  EXPECT_EQ(boxText.find("Directory"), std::string::npos) << "not in German: " << boxText;
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->paths, std::vector<std::string>{dir.File("tile.bmp")});
}

TEST(QtHostBoxes, MessageBoxesSpeakGerman) {
  QtHost host;
  // The German button texts expected below come from Qt's own translation; without it they would
  // all fail, so the test stops here.
  ASSERT_TRUE(host.GermanLoaded()) << "qtbase_de.qm from qt6-translations-l10n";

  struct Case {
    MessageKind kind;
    const char* caption;
    QMessageBox::Icon icon;
  };
  // Error and Stop share the critical icon and differ in the caption. The handler's variables
  // start at values that no case expects, so a box that never appears fails the checks.
  for (Case c : {Case{MessageKind::Error, "Fehler", QMessageBox::Critical},
                 Case{MessageKind::Information, "Information", QMessageBox::Information},
                 Case{MessageKind::Stop, "Tilewerk", QMessageBox::Critical}}) {
    std::string title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<std::string> buttons;
    WhenModalAppears([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle().toStdString();
      text = box->text().toStdString();
      icon = box->icon();
      buttons = ButtonTexts(box);
      box->accept();
    });
    // Messages part their lines with "\r"; the box must show "\n" in its place.
    host.ShowMessage(c.kind, c.caption, "Fehler beim Laden der Texturdatei: \rDatei nicht gefunden");
    EXPECT_EQ(title, c.caption);
    EXPECT_EQ(text, "Fehler beim Laden der Texturdatei: \nDatei nicht gefunden");
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
  }

  std::vector<std::string> buttons;
  std::string defaultButton;
  WhenModalAppears([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    buttons = ButtonTexts(box);
    defaultButton = box->defaultButton()->text().toStdString();
    // "Nein" is clicked while "Ja" is the default, so the answer can only come from the button
    // pressed.
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(host.Ask("Tilewerk", "Änderungen speichern?", {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Yes),
            Answer::No);
  EXPECT_EQ(buttons, (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen"}));
  EXPECT_EQ(defaultButton, "&Ja");

  // There is no Cancel button here, and QMessageBox then lets Escape stand for the single button
  // with the No role.
  WhenModalAppears([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(host.Ask("Tilewerk", "Trotzdem speichern?", {Answer::Yes, Answer::No}, Answer::No), Answer::No);

  // The sheet import's button of its own beside the standard ones; Escape still means "Nein".
  const std::vector<Answer> withChoice{Answer::Yes, Answer::No, Answer::ChooseRecord};
  WhenModalAppears([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    buttons = ButtonTexts(box);
    defaultButton = box->defaultButton()->text().toStdString();
    // This button is not one of Qt's standard ones, so box->button() cannot name it and it is
    // looked up by its text.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral("Exportdaten wählen...")) b->click();
  });
  EXPECT_EQ(host.Ask("Tilewerk", "Trotzdem übernehmen?", withChoice, Answer::No), Answer::ChooseRecord);
  EXPECT_EQ(buttons, (std::vector<std::string>{"&Ja", "&Nein", "Exportdaten wählen..."}));
  EXPECT_EQ(defaultButton, "&Nein");
  WhenModalAppears([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(host.Ask("Tilewerk", "Trotzdem übernehmen?", withChoice, Answer::No), Answer::No);
}

TEST(QtHostBoxes, DetailsAreFoldedAwayUnderTheText) {
  QtHost host;
  std::string text, details;
  std::vector<std::string> buttons;
  // Qt adds the button that unfolds the details by itself once a detailed text is set, so it shows
  // up among the box's buttons. The "\r" in the details becomes "\n" as in the main text.
  WhenModalAppears([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text().toStdString();
    details = box->detailedText().toStdString();
    buttons = ButtonTexts(box);
    box->accept();
  });
  host.ShowMessageWithDetails(MessageKind::Information, "Information", "Texturbogen importiert.",
                              "Textur 3: Palette 4 behalten\rWarnung: Textur 9 übersprungen.");
  EXPECT_EQ(text, "Texturbogen importiert.");
  EXPECT_EQ(details, "Textur 3: Palette 4 behalten\nWarnung: Textur 9 übersprungen.");
  EXPECT_EQ(buttons, (std::vector<std::string>{"Details einblenden...", "OK"}));

  // details and buttons still hold the first box's values, so the checks below also prove that
  // this handler ran. Empty details must bring no unfolding button.
  WhenModalAppears([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    details = box->detailedText().toStdString();
    buttons = ButtonTexts(box);
    box->accept();
  });
  host.ShowMessageWithDetails(MessageKind::Information, "Information", "Nichts.", "");
  EXPECT_EQ(details, "");
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
}

// Enter answers the box as in every other box: "OK" closes it with the details still folded away,
// wherever the focus is, also on "Details einblenden..." (where the Windows desktop puts it).
TEST(QtHostBoxes, EnterClosesABoxWithDetails) {
  QtHost host;
  for (const char* focus : {"OK", "Details einblenden..."}) {
    SCOPED_TRACE(focus);
    // Both start at the opposite of what is expected, so a handler that never ran cannot pass.
    bool unfolded = true, closed = false;
    WhenModalAppears([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      QAbstractButton* focused = nullptr;
      for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->text() == QString::fromUtf8(focus)) focused = b;
      ASSERT_NE(focused, nullptr);
      focused->setFocus();
      // If Return pressed the focused button instead, the round on "Details einblenden..." would
      // unfold the text and leave the box open: unfolded true, closed false.
      QTest::keyClick(focused, Qt::Key_Return);
      const QTextEdit* shown = box->findChild<QTextEdit*>();
      unfolded = shown && shown->isVisible();
      closed = !box->isVisible();
      // A box that is still open must be closed here, or ShowMessageWithDetails would not return
      // and the test would hang instead of failing.
      if (!closed) box->accept();
    });
    host.ShowMessageWithDetails(MessageKind::Information, "Information", "Texturbogen importiert.",
                                "Textur 3: Palette 4 behalten");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(unfolded);
  }
}

// The default error report --------------------------------------------------------------------------

// The application's reports go to the test's host.
class DefaultErrorReport : public ::testing::Test {
 protected:
  RecordingHost host;
  // Has to stay below host: it is initialised from it, and being declared later it is destroyed
  // first, so the reports do not outlast the host they go to.
  Application::ReportsTo reports{host};
};

// The last character decides, and a digit counts like a letter: "E/A-Fehler 5" gains a full stop,
// while texts ending in "!", "." or "-" stay as they are. The umlaut in the first message checks
// that text beyond ASCII comes through whole.
TEST_F(DefaultErrorReport, AddsAFullStopAfterALetterOnly) {
  for (auto [message, shown] :
       std::vector<std::pair<std::string, std::string>>{{"Fehler bei Bereichsprüfung", "Fehler bei Bereichsprüfung."},
                                                        {"Nicht genug Platz!", "Nicht genug Platz!"},
                                                        {"E/A-Fehler 5", "E/A-Fehler 5."},
                                                        {"Schluss.", "Schluss."},
                                                        {"Zeile -", "Zeile -"}}) {
    host.messages.clear();
    Guarded([&] { throw Failure(message); });
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
    EXPECT_EQ(host.messages[0].caption, "Tilewerk");
    EXPECT_EQ(host.messages[0].text, shown);
  }
}

// A failure caught by a nested Guarded is parked, not reported at once. RethrowParkedFailure
// raises it again in the outer handler, which skips the rest of that handler, and the outer
// Guarded makes the one report.
TEST_F(DefaultErrorReport, InnerHandlerFailureEndsTheOuterHandler) {
  bool outerWentOn = false;
  Guarded([&] {
    Guarded([] { throw RangeError(); });  // a change event fired by the program
    RethrowParkedFailure();
    outerWentOn = true;
  });
  EXPECT_FALSE(outerWentOn);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Fehler bei Bereichsprüfung.");

  // Nothing parked: raising again does nothing, and a lost parked failure is still reported once.
  host.messages.clear();
  EXPECT_NO_THROW(RethrowParkedFailure());
  // Here the outer handler never asks for the parked failure. It must still be reported when the
  // outermost Guarded ends, and only once.
  Guarded([] { Guarded([] { throw OverflowError(); }); });
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Integerüberlauf.");
}

// Stands for a handler that fails while Qt delivers an event; events of other types go on to
// QObject.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw Failure("Kaputt");
    return QObject::event(e);
  }
};

TEST_F(DefaultErrorReport, FailureLeavingAnEventHandlerReachesTheApplication) {
  ThrowingObject target;
  // postEvent takes ownership of the event, so it must be on the heap and is not deleted here.
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  // No Guarded surrounds this call: the failure leaves event() during delivery, and the
  // application has to catch and report it for processEvents to return normally. The report gains
  // its full stop as above, "Kaputt" becoming "Kaputt.".
  QCoreApplication::processEvents();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "Tilewerk");
  EXPECT_EQ(host.messages[0].text, "Kaputt.");
}

}  // namespace

}  // namespace tilewerk
