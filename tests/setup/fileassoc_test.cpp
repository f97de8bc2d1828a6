// The desktop's file associations: the quoted Exec path and the files
// written below a prefix with a blank in its name.
#include "setup/fileassoc.h"

#include "setup_fixture.h"

using namespace ql::setup;
using namespace setup_test;

namespace {

// Checks the desktop association in two ways: a table of paths goes through the Exec quoting on
// its own, and whole registrations are made into a temporary prefix and read back from disk.
// RegisterFileAssoc answers 0 on success and another number on failure. The fixture lends the
// temporary folder and the helpers that read and write files in it.
TEST(QuotedExecPath, QuotesAndEscapesAsDesktopEntriesWant) {
  struct Case {
    const char* path;
    const char* quoted;
  } cases[] = {
      {"/usr/bin/ostrane", R"("/usr/bin/ostrane")"},
      {"/home/a b/bin/ostrane", R"("/home/a b/bin/ostrane")"},
      {R"(/x"y/$HOME/`z`)", R"("/x\\"y/\\$HOME/\\`z\\`")"},
      {R"(/back\slash)", R"("/back\\\\slash")"},
      {"/100%/bin", R"("/100%%/bin")"},
  };
  // The Exec value is unescaped twice, first as a string of the desktop entry and then as a quoted
  // argument. So a quote in the path gets two backslashes before it, one backslash becomes four,
  // and a percent sign is doubled because a single one would begin a field code such as %f.
  for (const Case& c : cases) EXPECT_EQ(quotedExecPath(c.path), c.quoted) << c.path;
}

class FileAssocTest : public TempFolderTest {};

TEST_F(FileAssocTest, WritesTheMimePackageAndAHiddenDesktopEntry) {
  const fs::path prefix = dir_ / "my prefix";
  ASSERT_EQ(RegisterFileAssoc(LspAssoc(), prefix), 0);
  ASSERT_EQ(RegisterFileAssoc(LiAssoc(), prefix), 0);
  EXPECT_EQ(read(prefix / "share/applications/quillane-1.desktop"),
            "[Desktop Entry]\nType=Application\nName=Quillane-Application\nMimeType=text/x-quillane-lsp;\nIcon=" +
                (prefix / "share/quillane/icons/ostrane.png").string() + "\nExec=\"" +
                (prefix / "bin/ostrane").string() + "\" %f\nNoDisplay=true\n");
  EXPECT_NE(read(prefix / "share/applications/quillane-2.desktop").find("Exec=\"" + (prefix / "bin/drovel").string() + "\" %f\n"),
            std::string::npos);
  // Both types must stand in this one file although separate calls registered them, so the second
  // call must not lose what the first one wrote.
  const std::string mime = read(prefix / "share/mime/packages/quillane.xml");
  for (const char* part :
       {"<mime-type type=\"text/x-quillane-lsp\">\n    <comment>Quillane-Application</comment>\n    <glob pattern=\"*.lsp\"/>",
        "<mime-type type=\"text/x-quillane-li\">\n    <comment>Quillane-Script</comment>\n    <glob pattern=\"*.li\"/>"})
    EXPECT_NE(mime.find(part), std::string::npos) << part;
}

TEST_F(FileAssocTest, FailuresAnswerTheirNumber) {
  // A line break in the prefix would split the Icon and Exec lines of the entry.
  EXPECT_EQ(RegisterFileAssoc(LspAssoc(), dir_ / "line\nbreak"), 52);
  // With a plain file named share in the way, no folder can be made below it, whoever runs the
  // test.
  write(dir_ / "blocked/share", "a file where a folder must be");
  EXPECT_NE(RegisterFileAssoc(LspAssoc(), dir_ / "blocked"), 0);
}

}  // namespace
