// Removal below an installation folder against planted symlinks, escaping
// paths, folders and files that are already gone.
#include "setup/saferemove.h"

#include <unistd.h>

#include "setup_fixture.h"

using namespace ql::setup;
using namespace setup_test;

namespace {

// Exercises removal relative to an open folder: openRealFolder yields a descriptor for the prefix,
// and the two removing functions take paths below it and answer true or false. SetUp plants files,
// an empty folder and two links that lead to a victim outside, so refusals can be checked by what
// still exists afterwards. The caller closes the descriptor.
class SafeRemoveTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    prefix_ = dir_ / "pre fix";
    outside_ = dir_ / "outside";
    write(outside_ / "victim", "keep");
    write(prefix_ / "bin/ostrane", "x");
    write(prefix_ / "share/quillane/sub/a.txt", "x");
    fs::create_directories(prefix_ / "share/quillane/folder");
    fs::create_symlink(outside_, prefix_ / "share/quillane/link");
    fs::create_symlink(outside_ / "victim", prefix_ / "bin/victim");
  }
  fs::path prefix_, outside_;
};

TEST_F(SafeRemoveTest, OnlyRegularFilesReachedWithoutSymlinksGo) {
  const int root = openRealFolder(prefix_);
  ASSERT_GE(root, 0);
  // Needs a variable of its own, because the table keeps only a pointer to its characters.
  const std::string absolute = (outside_ / "victim").string();
  struct Case {
    const char* path;
    bool removed;
  } cases[] = {
      {"bin/ostrane", true},
      {"./share//quillane/sub/a.txt", true},
      {"bin/missing", true},               // already gone
      {"nofolder/missing", true},
      {"share/quillane/link/victim", false},  // through a symlink out
      {"bin/victim", false},                  // a symlink itself
      {"share/quillane/folder", false},
      {"../outside/victim", false},
      {"bin/../../outside/victim", false},
      {absolute.c_str(), false},
      {"", false},
      {".", false},
  };
  // True means that the file is gone, not that this call deleted it, so a missing file or a
  // missing folder on the way counts as success. Single dots and doubled slashes are accepted,
  // while a path with two dots is refused.
  for (const Case& c : cases) EXPECT_EQ(removeFileBelow(root, c.path), c.removed) << c.path;
  ::close(root);
  EXPECT_FALSE(fs::exists(prefix_ / "bin/ostrane"));
  EXPECT_FALSE(fs::exists(prefix_ / "share/quillane/sub/a.txt"));
  EXPECT_EQ(read(outside_ / "victim"), "keep");
  // The refused link stays in place too, not just the file it points to.
  EXPECT_TRUE(fs::is_symlink(prefix_ / "bin/victim"));
  EXPECT_TRUE(fs::is_directory(prefix_ / "share/quillane/folder"));
}

TEST_F(SafeRemoveTest, OnlyEmptyFoldersAreRemoved) {
  const int root = openRealFolder(prefix_);
  EXPECT_TRUE(removeEmptyFolderBelow(root, "share/quillane/folder"));
  // A folder with a file in it, a link to a folder and a path leading upwards are refused in turn.
  EXPECT_FALSE(removeEmptyFolderBelow(root, "share/quillane/sub"));
  EXPECT_FALSE(removeEmptyFolderBelow(root, "share/quillane/link"));
  EXPECT_FALSE(removeEmptyFolderBelow(root, "../outside"));
  ::close(root);
  EXPECT_FALSE(fs::exists(prefix_ / "share/quillane/folder"));
  EXPECT_TRUE(fs::exists(prefix_ / "share/quillane/sub/a.txt"));
  EXPECT_TRUE(fs::exists(outside_));
}

TEST_F(SafeRemoveTest, APrefixThatIsASymlinkIsNoRealFolder) {
  fs::create_symlink(prefix_, dir_ / "alias");
  EXPECT_EQ(openRealFolder(dir_ / "alias"), -1);
  // A slash at the end normally makes the system follow a final symlink, even when told not to, so
  // this spelling is checked separately. For a real folder the slash does no harm, as the next
  // call shows.
  EXPECT_EQ(openRealFolder((dir_ / "alias").string() + "/"), -1);
  const int root = openRealFolder(prefix_.string() + "/");
  EXPECT_GE(root, 0);
  ::close(root);
}

}  // namespace
