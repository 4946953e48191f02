// The install tree: what `cmake --install` puts where, checked by the desktop's own validators and
// by the file type database that a file manager would build from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "ProgramPaths.h"
#include "support/RunProgram.h"

namespace tilewerk {

namespace fs = std::filesystem;

namespace {

// The desktop entry and the metainfo file both carry this id as their file name.
const char* const kAppId = "io.github.tilewerk.Tilewerk";

// One install of the build for the whole suite: the tests look at it and never change it.
class InstallTree : public ::testing::Test {
 protected:
  // Runs once before the tests of a suite. FileType inherits it, so that suite makes an install of
  // its own after this one has been torn down.
  static void SetUpTestSuite() {
    tree = new TempDir;
    // The prefix given here overrides the one the build was configured with, so the files land in
    // the temporary folder and not in the system.
    RunResult r = RunProgram("cmake", {"--install", TILEWERK_BUILD_DIR, "--prefix", tree->Path()}, *tree);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() {
    delete tree;
    // Leaves the pointer ready for the next suite that installs into it.
    tree = nullptr;
  }
  // Takes a path relative to the prefix, without a leading slash.
  static std::string Installed(const std::string& path) { return tree->Path() + "/" + path; }

  static TempDir* tree;
  // Unlike tree, this folder is new for each test, so the file type databases built in it do not
  // mix.
  TempDir scratch;
};
TempDir* InstallTree::tree = nullptr;

TEST_F(InstallTree, HoldsProgramsAndDesktopFilesInTheirPlaces) {
  const std::string id = kAppId;
  const std::vector<std::string> files = {
      "bin/tilewerk",
      "bin/tilewerk-cli",
      "share/applications/" + id + ".desktop",
      "share/metainfo/" + id + ".metainfo.xml",
      "share/mime/packages/tilewerk.xml",
      "share/icons/hicolor/scalable/apps/tilewerk.svg",
      "share/icons/hicolor/16x16/apps/tilewerk.png",
      "share/icons/hicolor/32x32/apps/tilewerk.png",
      "share/icons/hicolor/48x48/apps/tilewerk.png",
      "share/icons/hicolor/64x64/apps/tilewerk.png",
      "share/icons/hicolor/128x128/apps/tilewerk.png",
      "share/icons/hicolor/256x256/apps/tilewerk.png",
      "share/man/man1/tilewerk.1.gz",
      "share/man/man1/tilewerk-cli.1.gz",
      "share/bash-completion/completions/tilewerk-cli",
      "share/doc/tilewerk/copyright",
      "share/doc/tilewerk/changelog.gz",
  };
  for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(Installed(f))) << f;
  // The mode is masked down to the execute bit for others. A program installed for its owner alone
  // would exist and still fail here.
  for (const char* program : {"bin/tilewerk", "bin/tilewerk-cli"})
    EXPECT_NE(fs::status(Installed(program)).permissions() & fs::perms::others_exec, fs::perms::none) << program;

  // Starts the installed copy rather than the one in the build folder, so it has to work from its
  // new place.
  RunResult r = RunProgram(Installed("bin/tilewerk-cli"), {"--version"}, scratch);
  EXPECT_EQ(r.out, "tilewerk-cli " TILEWERK_VERSION_TEXT "\n");
}

TEST_F(InstallTree, DesktopEntryAndMetainfoPassTheirValidators) {
  const std::string desktop = Installed("share/applications/" + std::string(kAppId) + ".desktop");
  RunResult r = RunProgram("desktop-file-validate", {desktop}, scratch);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The validator can print warnings and still exit with 0, so the output must be empty too.
  EXPECT_EQ(r.out + r.err, "");
  // With --no-net the addresses in the metainfo are not looked up, so the result does not depend
  // on a connection. The output is not compared, as the tool also reports success in words.
  r = RunProgram("appstreamcli",
                 {"validate", "--no-net", Installed("share/metainfo/" + std::string(kAppId) + ".metainfo.xml")},
                 scratch);
  EXPECT_EQ(r.status, 0) << r.out << r.err;

  Bytes entry = ReadFileBytes(desktop);
  std::string text(entry.begin(), entry.end());
  // A validator cannot know which program, icon and type belong here. The line break in each text
  // makes sure that the value ends there; the type is the one that the FileType tests expect.
  for (const char* line : {"Exec=tilewerk %f\n", "Icon=tilewerk\n", "MimeType=application/x-gta2-style;\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(InstallTree, ManPagesComeFromTheHelpTexts) {
  for (const char* page : {"tilewerk", "tilewerk-cli"}) {
    RunResult r = RunProgram("gzip", {"-dc", Installed("share/man/man1/" + std::string(page) + ".1.gz")}, scratch);
    ASSERT_EQ(r.status, 0) << page;
    EXPECT_NE(r.out.find(".SH ÜBERSICHT"), std::string::npos) << page;
    // The quotes are part of the search, so a longer version that merely begins with this one does
    // not match.
    EXPECT_NE(r.out.find("\"" + std::string(page) + " " TILEWERK_VERSION_TEXT "\""), std::string::npos) << page;
  }
}

TEST_F(InstallTree, BashCompletionOffersCommandsAndModes) {
  const std::string loader = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(loader)) GTEST_SKIP() << "bash-completion is not installed";
  struct Case {
    std::string words;
    std::string offered;
  };
  const Case cases[] = {
      {"tilewerk-cli imp", "import-palette import-tile import-sheet"},
      {"tilewerk-cli import-tile a.sty 5 b.png e", "existing"},
      {"tilewerk-cli --v", "--version"},
      {"tilewerk-cli multi-import a.sty 1 b.png --t", "--targets"},
      {"tilewerk-cli export-sheet a.sty b.png --c", "--columns"},
      {"tilewerk-cli import-sheet a.sty b.png --d", "--dry-run"},
      {"tilewerk-cli import-sheet a.sty b.png --w", "--without-record"},
      {"tilewerk-cli import-sheet a.sty b.png --mode m", "mixed"},
  };
  for (const Case& c : cases) {
    // Sets the variables that bash fills before it calls a completion function. The words stand
    // unquoted in COMP_WORDS and are split by the shell: "tilewerk-cli imp" becomes two words, so
    // COMP_CWORD is 1 and points at "imp".
    std::string script = "source " + loader + "; source " +
                         Installed("share/bash-completion/completions/tilewerk-cli") + "; COMP_WORDS=(" + c.words +
                         "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE='" + c.words +
                         "'; COMP_POINT=${#COMP_LINE}; _tilewerk_cli; echo \"${COMPREPLY[*]}\"";
    RunResult r = RunProgram("bash", {"-c", script}, scratch);
    // The offers are joined with spaces in the order the function gives them, so their order
    // counts here.
    EXPECT_EQ(r.out, c.offered + "\n") << c.words << "\n" << r.err;
  }
}

// The completion offers every command and every option that the help names, and the values of
// an option that the help lists as a|b: it must not fall behind the help again, as it did when
// export-sheet and import-sheet came.
TEST_F(InstallTree, BashCompletionOffersEveryCommandAndOptionOfTheHelp) {
  const std::string loader = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(loader)) GTEST_SKIP() << "bash-completion is not installed";
  // The words offered where the last of words is being typed.
  auto offered = [&](const std::vector<std::string>& words) {
    std::string array, line;
    for (const std::string& w : words) {
      // The quotes keep an empty last word. For {"tilewerk-cli", ""} the array has two elements
      // and COMP_CWORD is 1; without quotes the shell would drop the second and the index would
      // point past the end.
      array += " '" + w + "'";
      // An empty last word still adds its space, so the line ends in a blank as it does when a
      // user is about to type a new word.
      line += (line.empty() ? "" : " ") + w;
    }
    std::string script = "source " + loader + "; source " +
                         Installed("share/bash-completion/completions/tilewerk-cli") + "; COMP_WORDS=(" + array +
                         "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; COMP_LINE='" + line +
                         "'; COMP_POINT=${#COMP_LINE}; _tilewerk_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    RunResult r = RunProgram("bash", {"-c", script}, scratch);
    EXPECT_EQ(r.err, "");
    std::set<std::string> out;
    std::istringstream lines(r.out);
    // With no offers printf still prints one empty line, which is dropped here so that the set is
    // empty.
    for (std::string w; std::getline(lines, w);)
      if (!w.empty()) out.insert(w);
    return out;
  };

  RunResult help = RunProgram(Installed("bin/tilewerk-cli"), {"help"}, scratch);
  ASSERT_EQ(help.status, 0);
  std::istringstream lines(help.out);
  std::set<std::string> commands;
  std::set<std::string> firstWords = offered({"tilewerk-cli", ""});
  // True from the heading "Befehle:" until the next empty line; command names are taken from the
  // lines in between.
  bool listing = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string t; words >> t;) tokens.push_back(t);
    if (tokens.empty()) {
      listing = false;
      continue;
    }
    if (line == "Befehle:") {
      listing = true;
      continue;
    }
    for (const std::string& t : tokens)
      if ((t == "--help" || t == "--version") && !listing) {
        EXPECT_TRUE(firstWords.count(t)) << t;
      }
    // Within the list, a line indented by two spaces counts as a synopsis, and its first token as
    // the command.
    if (!listing || !line.starts_with("  ")) continue;
    const std::string command = tokens[0];
    commands.insert(command);
    EXPECT_TRUE(firstWords.count(command)) << command;
    // The synopsis: the options and, where the help lists them, their values.
    for (size_t i = 1; i < tokens.size(); ++i) {
      std::string option = tokens[i];
      // Strips the bracket of an optional argument: "[--dry-run]" becomes "--dry-run]" here, and
      // the closing bracket is cut off two lines below.
      option.erase(0, option.find_first_not_of('['));
      if (!option.starts_with("--")) continue;
      option = option.substr(0, option.find_first_of("]="));
      EXPECT_TRUE(offered({"tilewerk-cli", command, "a.sty", "--"}).count(option)) << command << " " << option;
      std::string values = i + 1 < tokens.size() ? tokens[i + 1] : "";
      // A next token without a bar is a placeholder, another argument or nothing at all, so there
      // are no fixed values to compare.
      if (values.find('|') == std::string::npos) continue;
      values = values.substr(0, values.find(']'));
      std::set<std::string> expected;
      // Splits at the bars. For "a|b" the first round takes "a" and moves start to 2. The second
      // finds no bar, so substr takes the rest, "b", and the loop ends after that insert.
      for (size_t start = 0;;) {
        size_t bar = values.find('|', start);
        expected.insert(values.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      // Compares for equality, so a value that the completion offers and the help does not list
      // fails as well.
      EXPECT_EQ(offered({"tilewerk-cli", command, "a.sty", "b.png", option, ""}), expected) << command << " " << option;
    }
  }
  // If the heading or the indentation of the help changed, the loop would find no commands and
  // check nothing. These two names show that it did read the list.
  EXPECT_TRUE(commands.count("export-sheet") && commands.count("import-sheet")) << help.out;
}

// The file type: GTA2 style files are told apart from LaTeX's *.sty by their first bytes. Checked
// the way GNOME's file manager sees files, through GIO, against a database built from the system's
// own types and ours in a temporary folder.
class FileType : public InstallTree {
 protected:
  // A skip in SetUp also keeps the test body from running.
  void SetUp() override {
    if (!HaveProgram("update-mime-database") || !HaveProgram("gio"))
      GTEST_SKIP() << "shared-mime-info or GIO's gio is not installed";
    // update-mime-database reads its definitions from the packages folder below the folder it is
    // given.
    fs::create_directories(scratch.File("mime/packages"));
    fs::create_directories(scratch.File("home"));
    // The system's own definitions supply text/x-tex, without which a LaTeX style could not be
    // recognised.
    fs::copy_file("/usr/share/mime/packages/freedesktop.org.xml", scratch.File("mime/packages/freedesktop.org.xml"));
  }
  // Call this after the last definition has been copied into mime/packages, since later ones are
  // not in the database.
  void BuildDatabase() {
    // Without a sync after each of its hundreds of files, which a throwaway folder does not need.
    RunResult r = RunProgram("update-mime-database", {scratch.File("mime")}, scratch, {"PKGSYSTEM_ENABLE_FSYNC=0"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string TypeOf(const std::string& path) {
    // Both variables point into scratch, so GIO finds the database in scratch/mime, and neither
    // the system's nor the user's own types take part.
    RunResult r = RunProgram("gio", {"info", "-a", "standard::content-type", path}, scratch,
                             {"XDG_DATA_DIRS=" + scratch.Path(), "XDG_DATA_HOME=" + scratch.File("home")});
    const std::string key = "standard::content-type: ";
    size_t at = r.out.find(key);
    // Returns the error in place of a type. It equals no expected type, so the failed comparison
    // shows what gio said.
    if (r.status != 0 || at == std::string::npos) return "(gio: " + r.err + ")";
    at += key.size();
    return r.out.substr(at, r.out.find('\n', at) - at);
  }
  std::string Demo(const std::string& name) {
    std::string path = scratch.File(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a string.
    EXPECT_EQ(RunProgram(CliProgramPath(), {"sample", path}, scratch).status, 0);
    return path;
  }
  std::string Text(const std::string& name, const std::string& content) {
    WriteFileBytes(scratch.File(name), Bytes(content.begin(), content.end()));
    return scratch.File(name);
  }
};

// The control for the next test: by its name alone the demo file is LaTeX, so a different answer
// there comes from tilewerk.xml.
TEST_F(FileType, WithoutOurTypeADemoFileCountsAsLatex) {
  BuildDatabase();
  EXPECT_EQ(TypeOf(Demo("demo.sty")), "text/x-tex");
}

TEST_F(FileType, MagicBytesDecideAndLatexStylesStayLatex) {
  fs::copy_file(Installed("share/mime/packages/tilewerk.xml"), scratch.File("mime/packages/tilewerk.xml"));
  BuildDatabase();
  struct Case {
    std::string path;
    std::string type;
  };
  // The demo files carry the usual ending, an upper-case one and none, so the content has to
  // decide. The others are LaTeX by name, and the two bytes "GB" are not enough to make a style
  // file.
  const Case cases[] = {
      {Demo("demo.sty"), "application/x-gta2-style"},
      {Demo("GROSS.STY"), "application/x-gta2-style"},
      {Demo("ohne-endung"), "application/x-gta2-style"},
      {Text("paket.sty", "\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesPackage{paket}\n"), "text/x-tex"},
      {Text("kommentar.sty", "% Ein Stil\n\\RequirePackage{graphicx}\n"), "text/x-tex"},
      {Text("kurz.sty", "GB"), "text/x-tex"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeOf(c.path), c.type) << fs::path(c.path).filename();
}

}  // namespace

}  // namespace tilewerk
