// The registry store on a database in a fresh temporary folder: keys and
// values, case-blind names, handles and their masks, codes, and two
// processes writing at once.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A root handle that needs no opening; it stands where the handle of an opened key would.
constexpr uint32_t CurrentUser = 0x80000001u;

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ql-reg-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(RegistryTest, KeysValuesAndCodes) {
  // The folder "sub" does not exist yet, so the store has to create it for the first createKey to
  // succeed.
  ql::RegistryStore store(dir_ / "sub" / "registry.db");
  uint32_t h = 0, h2 = 0;
  int32_t disposition = 0;
  ASSERT_EQ(store.createKey(CurrentUser, "Software\\Quill\"ane\\Test", ql::RegAccess::All, h, disposition), 0);
  // The disposition tells a new key (1) from one that was already there (2); the return code is 0
  // in both cases.
  EXPECT_EQ(disposition, 1);
  EXPECT_EQ(store.createKey(CurrentUser, "SOFTWARE\\quill\"ANE\\test", ql::RegAccess::All, h2, disposition), 0);
  EXPECT_EQ(disposition, 2);  // names are case-blind
  EXPECT_EQ(store.setValue(h, "Zeta", {1, "z"}), 0);
  // The length is given because the bytes contain zeros, which would otherwise end the string
  // after its first byte.
  EXPECT_EQ(store.setValue(h, "alpha", {4, std::string("\x01\0\0\0", 4)}), 0);
  EXPECT_EQ(store.setValue(h, "ZETA", {1, "zz"}), 0);  // replaced in its place
  std::string name;
  ql::RegValue v;
  // Index 0 still holds "Zeta": writing "ZETA" replaced the data but kept the first spelling and
  // the position. Values are listed in order of creation, not by name, and h2 sees what was
  // written through h.
  EXPECT_EQ(store.enumValue(h2, 0, name, v), 0);
  EXPECT_EQ(name, "Zeta");
  EXPECT_EQ(v.data, "zz");
  EXPECT_EQ(store.enumValue(h2, 1, name, v), 0);
  EXPECT_EQ(name, "alpha");
  EXPECT_EQ(store.enumValue(h2, 2, name, v), ql::RegCode::NoMoreItems);
  EXPECT_EQ(store.queryValue(h, "missing", v), ql::RegCode::NotFound);
  EXPECT_EQ(store.deleteValue(h, "zeta"), 0);
  EXPECT_EQ(store.queryValue(h, "Zeta", v), ql::RegCode::NotFound);

  uint32_t sw = 0;
  // The mask is fixed when the handle is opened. Reading through sw works, but the setValue below
  // is refused although h may write to the same store.
  ASSERT_EQ(store.openKey(CurrentUser, "software\\QUILL\"ANE", 0x20019, sw), 0);  // read only
  std::string keyClass;
  EXPECT_EQ(store.enumKey(sw, 0, name, keyClass), 0);
  EXPECT_EQ(name, "Test");
  EXPECT_EQ(store.setValue(sw, "x", {1, "x"}), ql::RegCode::AccessDenied);
  // A key goes only when it has no subkeys; "Test" has to be deleted by itself, as the next line
  // does.
  EXPECT_EQ(store.deleteKey(CurrentUser, "Software\\Quill\"ane"), ql::RegCode::AccessDenied);  // has a subkey
  EXPECT_EQ(store.deleteKey(sw, "Test"), 0);
  // h was opened before the deletion and was not closed, so it is answered with KeyDeleted and not
  // BadHandle, which is kept for closed or unknown handles.
  EXPECT_EQ(store.queryValue(h, "alpha", v), ql::RegCode::KeyDeleted);
  EXPECT_EQ(store.openKey(CurrentUser, "Software\\Nothing", 0x20019, h2), ql::RegCode::NotFound);
  EXPECT_EQ(store.closeKey(sw), 0);
  EXPECT_EQ(store.closeKey(sw), ql::RegCode::BadHandle);
  EXPECT_EQ(store.enumKey(12345, 0, name, keyClass), ql::RegCode::BadHandle);
}

TEST_F(RegistryTest, UnusableStoreAnswers1016) {
  fs::create_directory(dir_ / "blocked");
  // The constructor does not report the unusable path; the failure shows as a code from the first
  // call.
  ql::RegistryStore store(dir_ / "blocked");  // a folder is no database
  uint32_t h = 0;
  EXPECT_EQ(store.openKey(CurrentUser, "", 1, h), ql::RegCode::StoreFailed);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  const fs::path db = dir_ / "shared.db";
  { ql::RegistryStore make(db); }
  // The store made above is closed again before the fork, so the database exists and no open
  // connection is carried into a child.
  constexpr int PerProcess = 150;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      ql::RegistryStore store(db);
      uint32_t h = 0;
      int32_t d = 0;
      // Both children ask for the same key at about the same time. Whichever comes second opens
      // it, which also answers 0.
      int failures = store.createKey(CurrentUser, "Software\\Race", ql::RegAccess::All, h, d) != 0;
      for (int i = 0; i < PerProcess; ++i)
        failures += store.setValue(h, "p" + std::to_string(c) + "_" + std::to_string(i), {1, "v"}) != 0;
      // _exit leaves the child at once, without the parent's exit handlers and without going on
      // through the loop and the rest of the test.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ql::RegistryStore store(db);
  uint32_t h = 0;
  ASSERT_EQ(store.openKey(CurrentUser, "Software\\Race", 1, h), 0);
  std::string name;
  ql::RegValue v;
  int count = 0;
  while (store.enumValue(h, uint32_t(count), name, v) == 0) ++count;
  // The names run from p0_0 to p1_149 with no duplicates, so a lost write would leave fewer than
  // 300.
  EXPECT_EQ(count, 2 * PerProcess);
}

}  // namespace
