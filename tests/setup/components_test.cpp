// The administrator test and the scan of registered classes over a
// registry store of the test's own.
#include "setup/components.h"

#include "setup_fixture.h"

using namespace ql::setup;
using namespace setup_test;

namespace {

class ComponentsTest : public TempFolderTest {
 protected:
  // CLSID\<key> with its server path and type library.
  static void registerClass(ql::RegistryStore& store, const std::string& key, const std::string& server,
                            const std::string& typeLib) {
    for (auto [sub, value] : {std::pair{"\\InprocServer32", server}, std::pair{"\\TypeLib", typeLib}}) {
      uint32_t h = 0;
      int32_t disposition = 0;
      ASSERT_EQ(store.createKey(ClassesRoot, "CLSID\\" + key + sub, ql::RegAccess::All, h, disposition), 0);
      // An empty value leaves the key in place without a value, which is how class {3} gets a
      // TypeLib key that names nothing.
      if (!value.empty()) {
        ASSERT_EQ(store.setValue(h, "", {1, value + std::string(1, '\0')}), 0);
      }
      store.closeKey(h);
    }
  }
};

TEST_F(ComponentsTest, AdministratorTestNeedsAWritableStore) {
  ql::RegistryStore store(dir_ / "registry.db");
  EXPECT_TRUE(administratorTest(store));
  uint32_t h = 0;
  EXPECT_NE(store.openKey(ClassesRoot, "Quillane", ql::RegAccess::All, h), 0);  // deleted again
  write(dir_ / "file", "x");
  // The parent of this path is a regular file, so the store cannot be created whatever rights the
  // user running the test has.
  ql::RegistryStore broken(dir_ / "file" / "registry.db");
  EXPECT_FALSE(administratorTest(broken));
}

TEST_F(ComponentsTest, ScanFindsRowsRegisteredWithAnExistingServerFile) {
  ql::RegistryStore store(dir_ / "registry.db");
  const std::string id = ComponentTable()[0].identifier;
  std::string lower = id;
  for (char& c : lower) c = char(std::tolower(c));
  write(dir_ / "lib.so", "x");
  registerClass(store, "{1}", (dir_ / "missing.so").string(), id);  // no file: not registered
  registerClass(store, "{2}", (dir_ / "lib.so").string(), lower);   // letter case counts
  registerClass(store, "{3}", (dir_ / "lib.so").string(), "");
  std::vector<Component> table = ComponentTable();
  std::vector<std::string> keys;
  // The callback hears of each class key, including those that match no row. The results go into
  // the table passed in, here a copy of ComponentTable().
  ASSERT_TRUE(scanRegisteredClasses(store, table, [&](const std::string& k) { keys.push_back(k); }));
  EXPECT_EQ(keys, (std::vector<std::string>{"{1}", "{2}", "{3}"}));
  EXPECT_FALSE(table[0].found);
  // The first class with both an existing server file and the identifier in its exact letter case,
  // so the row is now found and takes its path.
  registerClass(store, "{4}", (dir_ / "lib.so").string(), id);
  ASSERT_TRUE(scanRegisteredClasses(store, table, [](const std::string&) {}));
  EXPECT_TRUE(table[0].found);
  EXPECT_EQ(table[0].serverPath, (dir_ / "lib.so").string());
}

TEST_F(ComponentsTest, LibraryEntryPointsAnswerTheirResultOrMinusOne) {
  setenv("QL_FAKE_COMPONENT_LOG", (dir_ / "calls").c_str(), 1);
  setenv("QL_FAKE_COMPONENT_RC", "5", 1);
  EXPECT_EQ(registerLibrary(QUILLANE_FAKE_COMPONENT), 5);
  // The fake library applies the answer of 5 to registering only; unregistering gives 0.
  EXPECT_EQ(unregisterLibrary(QUILLANE_FAKE_COMPONENT), 0);
  unsetenv("QL_FAKE_COMPONENT_RC");
  unsetenv("QL_FAKE_COMPONENT_LOG");
  // The unregister entry point takes no path, so its line ends in a blank after the word.
  EXPECT_EQ(read(dir_ / "calls"), "register " QUILLANE_FAKE_COMPONENT "\nunregister \n");
  // A file that cannot be loaded and a file that does not exist give the same -1.
  write(dir_ / "garbage.so", "not a library");
  EXPECT_EQ(registerLibrary(dir_ / "garbage.so"), -1);
  EXPECT_EQ(registerLibrary(dir_ / "none.so"), -1);
}

TEST(LiesIn, ComparesWholeComponents) {
  EXPECT_TRUE(liesIn("/a/b/lib/x.so", "/a/b"));
  // The path is resolved to /a/b/x.so before the comparison, and the slash at the end of the
  // folder makes no difference.
  EXPECT_TRUE(liesIn("/a/b/lib/../x.so", "/a/b/"));
  // As plain text "/a/bc" begins with "/a/b", but bc and b are different components.
  EXPECT_FALSE(liesIn("/a/bc/x.so", "/a/b"));
  EXPECT_FALSE(liesIn("/a/x.so", "/a/b"));
  EXPECT_EQ(prefixArgument("/a/b/"), "/a/b");
  EXPECT_EQ(prefixArgument("/a/./b/../c"), "/a/c");
}

}  // namespace
