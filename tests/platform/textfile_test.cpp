/*
 * Checks what replaceTextFile leaves on disk, its UTF-8 bytes and permission bits, both over an
 * existing file and at a new path.
 */
#include "platform/textfile.h"

#include <sys/stat.h>

#include "startup/temp_home.h"

namespace ql {
namespace {

using TextFileTest = TempHome;

mode_t modeOf(const std::filesystem::path& p) {
  // Masks off the file type; a failed stat gives 0, which matches none of the modes expected
  // below.
  struct stat s{};
  return ::stat(p.c_str(), &s) == 0 ? s.st_mode & 07777 : 0;
}

TEST_F(TextFileTest, ReplacingKeepsThePermissionBits) {
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
    writeFile("prog.lsp", "old");
    std::filesystem::path file = home_ / "prog.lsp";
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_TRUE(replaceTextFile(file, u"(новый)\n"));
    EXPECT_EQ(modeOf(file), mode);
    EXPECT_EQ(readFile("prog.lsp"), "(новый)\n");
  }
}

TEST_F(TextFileTest, ANewFileIsReadableByAll) {
  std::filesystem::path file = home_ / "new.lsp";
  ASSERT_TRUE(replaceTextFile(file, u"x"));
  EXPECT_EQ(modeOf(file), mode_t(0644));
}

}  // namespace
}  // namespace ql
