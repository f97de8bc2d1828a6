/*
 * Checks how the program finds its folders: the home folder from environment variables, program
 * files named relative to it, the shared files beside an installed binary, and the folder of the
 * running executable. The fixture copies the three variables before each test and puts them back
 * afterwards, because the environment belongs to the whole process and a change would leak into
 * later tests. Tests point the variables into a temporary folder, so folders created by the lookup
 * land there.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test works in a fresh temporary folder with the folder variables saved
// and restored around it.
class PathsTest : public testing::Test {
 protected:
  // The variables are saved before the first check that can fail, so TearDown has a full list to
  // restore. saved_ follows the order of kVariables and is matched to it by index.
  void SetUp() override {
    for (const char* name : kVariables) saved_.push_back(read(name));
    std::string pattern = (fs::temp_directory_path() / "ql-paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    temp_ = pattern;
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) restore(kVariables[i], saved_[i]);
    fs::remove_all(temp_);
  }
  static void set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

  static constexpr const char* kVariables[] = {"QUILLANE_HOME", "XDG_DATA_HOME", "HOME"};
  fs::path temp_;

 private:
  // The value is copied because a later setenv may invalidate the pointer from getenv. An unset
  // variable becomes nullopt, distinct from an empty one, so that restore can unset it again.
  static std::optional<std::string> read(const char* name) {
    const char* value = getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(PathsTest, HomeFolderFollowsVariablePrecedence) {
  set("QUILLANE_HOME", temp_ / "own" / "deeper");
  set("XDG_DATA_HOME", temp_ / "data");
  set("HOME", temp_ / "user");
  EXPECT_EQ(ql::homeFolder(), temp_ / "own" / "deeper");

  setenv("QUILLANE_HOME", "", 1);  // empty counts as unset
  EXPECT_EQ(ql::homeFolder(), temp_ / "data" / "quillane");

  unsetenv("QUILLANE_HOME");
  // XDG_DATA_HOME has to be absolute to count; this one is passed over and the lookup falls
  // through to HOME.
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  EXPECT_EQ(ql::homeFolder(), temp_ / "user" / ".local" / "share" / "quillane");

  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ql::homeFolder(), temp_ / "user" / ".local" / "share" / "quillane");

  // Asking for the home folder also creates it, with any missing parents, and the ignored relative
  // path must leave nothing in the working directory.
  for (const fs::path& created : {temp_ / "own" / "deeper", temp_ / "data" / "quillane",
                                  temp_ / "user" / ".local" / "share" / "quillane"})
    EXPECT_TRUE(fs::is_directory(created)) << created;
  EXPECT_FALSE(fs::exists("relative"));
}

// A bare name, or one behind "./", is placed in the home folder. A path that names another folder
// stays as given, whether absolute, "lib/..." or "../...", and letter case is kept throughout.
TEST_F(PathsTest, ProgramPathResolvesAgainstHomeFolder) {
  set("QUILLANE_HOME", temp_);
  EXPECT_EQ(ql::programPath(u"WS.lsp"), temp_ / "WS.lsp");
  EXPECT_EQ(ql::programPath(u"Журнал.TXT"), temp_ / "Журнал.TXT");
  EXPECT_EQ(ql::programPath(u"./dumps/Dump1.txt"), temp_ / "dumps" / "Dump1.txt");
  EXPECT_EQ(ql::programPath(u"/tmp/Mixed/Case.LSP"), fs::path("/tmp/Mixed/Case.LSP"));
  EXPECT_EQ(ql::programPath(u"lib/Модуль.lsp"), fs::path("lib/Модуль.lsp"));
  EXPECT_EQ(ql::programPath(u"../up.lsp"), fs::path("../up.lsp"));
}

TEST_F(PathsTest, ShareFolderPrefersInstalledTree) {
  const fs::path bin = temp_ / "prefix" / "bin";
  fs::create_directories(bin);
  // With no share/quillane next to bin, the answer is the folder of the source tree.
  EXPECT_EQ(ql::shareFolder(bin), fs::path(QUILLANE_SOURCE_SHARE));

  fs::create_directories(temp_ / "prefix" / "share" / "quillane");
  EXPECT_EQ(ql::shareFolder(bin), temp_ / "prefix" / "share" / "quillane");
}

TEST(Paths, ExecutableDirHoldsTheRunningProgram) {
  // The invocation name can be relative, so the two paths are compared as files and not as text.
  const fs::path self = program_invocation_name;
  EXPECT_TRUE(fs::equivalent(ql::executableDir() / self.filename(), self));
}

}  // namespace
