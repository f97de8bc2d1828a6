// The upload saver libplinder.so: through its C entry, and by its ProgID
// through the automation layer, on a temporary site folder.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <thread>

#include "automation/support.h"
#include "platform/automation/classes.h"
#include "platform/listing.h"
#include "platform/registry.h"
#include "upload/multipart.h"

namespace {

namespace fs = std::filesystem;
using namespace ql;
using namespace ql::testing;
using SaveData = int32_t (*)(const unsigned char*, size_t);

// Exercises the saver as a loaded library: the tests post form bodies to its C entry, then read
// the listing descript.ion and the stored files back from disk. The library is opened once, on the
// first call, and stays open, so function pointers taken from it hold for the whole run. A failed
// load gives null, which SetUp turns into a test failure.
void* library() {
  static void* handle = dlopen(PLINDER_PATH, RTLD_NOW);
  return handle;
}

// F must match the symbol's real signature, as the cast checks nothing. A missing symbol gives
// null.
template <class F>
F entry(const char* name) {
  return reinterpret_cast<F>(dlsym(library(), name));
}

// Binary mode keeps \r\n as stored. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the old contents. The temporary stream closes at the end of the statement, so the bytes
// are written before the saver is called.
void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Splits at \n alone and keeps a \r. A final \n adds no extra line: "a\nb\n" gives two, so the
// size is the number of entries.
std::vector<std::string> lines(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One level deep, subfolders such as Tmp included.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Every path below a folder with its bytes (links as their targets' text).
std::map<std::string, std::string> treeOf(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  // The iterator does not descend into linked folders, so a link is recorded as a link and its
  // target's files are not listed under it.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string key = fs::relative(e.path(), folder).string();
    // The link test must come first, because is_regular_file follows links and would report the
    // target instead.
    tree[key] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                : e.is_regular_file() ? readFile(e.path()) : "<dir>";
  }
  return tree;
}

// Gives each test an empty user folder usr_bob in a site of its own, with a sibling folder outside
// the site. No listing is made here: a test calls listing() first unless it wants the saver to
// build one.
class Upload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(library(), nullptr) << dlerror();
    save_ = entry<SaveData>("plinder_save_data");
    ASSERT_NE(save_, nullptr);
    // Process number and test name keep concurrent runs apart.
    root_ = fs::temp_directory_path() / ("ql-upload-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    site_ = root_ / "site";
    bob_ = site_ / "usr_bob";
    fs::create_directories(bob_);
    fs::create_directories(root_ / "outside");
    // The saver is told of the site only through this variable, so it must be set before the first
    // save.
    setenv("QUILLANE_HOME", site_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The length is passed separately, so a body may hold zero bytes. The tests expect 0 for a
  // stored file and -1 for a refused body.
  int32_t save(const std::string& body) { return save_(reinterpret_cast<const unsigned char*>(body.data()), body.size()); }
  // The client's file name is fixed, as the listed name and the extension come from target.
  int32_t upload(const std::string& target, const std::string& bytes, const std::string& description = "мой файл") {
    return save(multipartBody({{"descri", description}, {"target", target}}, "client.bin", bytes));
  }
  // A listing of `count` comment lines.
  void listing(int count) {
    // Comment lines count in the numbering: after listing(5) the next number to try is 6.
    // listing(0) leaves an empty listing, which is not the same as none.
    std::string text;
    for (int k = 0; k < count; ++k) text += "* line\n";
    writeFile(bob_ / "descript.ion", text);
  }

  SaveData save_ = nullptr;
  fs::path root_, site_, bob_;
};

// The listing is expected to carry the stored file's modification time, so the stamp is computed
// from the file itself and not from the clock.
std::string stampOf(const fs::path& file) {
  struct stat st;
  stat(file.c_str(), &st);
  return toUtf8(listingStamp(st.st_mtim.tv_sec));
}

// Matches 19 characters, the width FieldsOfTheForm skips.
const std::regex StampPattern("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d");

// Five lines suggest 6, but _0006.txt and _0007.txt are taken, so the first upload gets 8. The
// listing then has six lines, and the .lsp upload gets 7 although _0007.txt exists: only files of
// the same extension block a number.
TEST_F(Upload, AppendedEntriesNumberPastStoredFilesOfTheirExtension) {
  listing(5);
  writeFile(bob_ / "_0006.txt", "six");
  writeFile(bob_ / "_0007.txt", "seven");
  ASSERT_EQ(upload("usr_bob/a.txt", "x\r\n"), 0);
  EXPECT_EQ(readFile(bob_ / "_0008.txt"), "x\r\n") << "the line break before the closing boundary ends the bytes";
  EXPECT_FALSE(fs::exists(bob_ / "a.txt"));
  auto listed = lines(bob_ / "descript.ion");
  ASSERT_EQ(listed.size(), 6u);
  // Number with extension, target name, length, stamp, description. The length is 3 because
  // "x\r\n" is stored with its line break.
  EXPECT_EQ(listed[5], "0008.txt;a.txt; 3 ;" + stampOf(bob_ / "_0008.txt") + ";мой файл");
  EXPECT_TRUE(std::regex_search(listed[5], StampPattern));

  ASSERT_EQ(upload("usr_bob/a.lsp", "(PLUS 1 2)"), 0);
  listed = lines(bob_ / "descript.ion");
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed[6].substr(0, 16), "0007.lsp;a.lsp; ") << "six lines: the next number is 7";
  EXPECT_EQ(readFile(bob_ / "_0007.lsp"), "(PLUS 1 2)");
}

TEST_F(Upload, OtherExtensionStartsAfterTheLineCount) {
  listing(5);
  writeFile(bob_ / "_0006.txt", "six");
  writeFile(bob_ / "_0007.txt", "seven");
  ASSERT_EQ(upload("usr_bob/a.lsp", "(A)"), 0);
  EXPECT_EQ(lines(bob_ / "descript.ion").back().substr(0, 15), "0006.lsp;a.lsp;");
  EXPECT_EQ(readFile(bob_ / "_0006.lsp"), "(A)");
}

TEST_F(Upload, FieldsOfTheForm) {
  // 300 characters in all. The expected result is the 250 letters a alone, so the cut falls no
  // later than the end of the blanks and the trimming follows it; trimming first would leave
  // blanks at the end.
  const std::string longText = std::string(250, 'a') + std::string(8, ' ') + std::string(42, 'b');
  // In entry the bar marks where the stamp belongs, since its value is not known beforehand. The
  // bytes of the Windows-1251 case are not valid UTF-8, yet must be listed as the Cyrillic text.
  struct Case {
    const char* what;
    std::string body;
    std::string entry;  // the line's first two fields, length and description (no stamp)
    std::string stored, bytes;
  } cases[] = {
      {"no descri part", multipartBody({{"target", "usr_bob/a.txt"}}, "a.txt", "abc"), "0001.txt;a.txt; 3 ;|",
       "_0001.txt", "abc"},
      {"capital field names", multipartBody({{"DESCRI", "Д"}, {"TARGET", "usr_bob/a.txt"}}, "a.txt", "abc"),
       "0001.txt;a.txt; 3 ;|Д", "_0001.txt", "abc"},
      {"descrip is not descri", multipartBody({{"descrip", "no"}, {"target", "usr_bob/a.txt"}}, "a", "abc"),
       "0001.txt;a.txt; 3 ;|", "_0001.txt", "abc"},
      {"a long description is cut, then trimmed",
       multipartBody({{"descri", longText}, {"target", "usr_bob/a.txt"}}, "a", "abc"),
       "0001.txt;a.txt; 3 ;|" + std::string(250, 'a'), "_0001.txt", "abc"},
      {"blanks around values", multipartBody({{"descri", "  d  "}, {"target", " usr_bob/a.txt "}}, "a", ""),
       "0001.txt;a.txt; 0 ;|d", "_0001.txt", ""},
      {"a name without point", multipartBody({{"target", "usr_bob/readme"}}, "r", "text"),
       "0001.;readme; 4 ;|", "_0001.", "text"},
      {"a Windows-1251 description", multipartBody({{"descri", "\xcc\xee\xe9"}, {"target", "usr_bob/a.txt"}}, "a", "1"),
       "0001.txt;a.txt; 1 ;|Мой", "_0001.txt", "1"},
      {"a bare line feed in the description",
       multipartBody({{"descri", "a\nb"}, {"target", "usr_bob/a.txt"}}, "a", "1"), "0001.txt;a.txt; 1 ;|a b",
       "_0001.txt", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder and an empty listing for each case, so the number is 0001 every time.
    fs::remove_all(bob_);
    fs::create_directories(bob_);
    listing(0);
    ASSERT_EQ(save(c.body), 0);
    auto listed = lines(bob_ / "descript.ion");
    ASSERT_EQ(listed.size(), 1u);
    // For "0001.txt;a.txt; 3 ;|" the bar is at 19, the stamp fills 19 to 37, and the description's
    // semicolon is at 38.
    const std::size_t bar = c.entry.find('|');
    EXPECT_EQ(listed[0].substr(0, bar), c.entry.substr(0, bar));
    EXPECT_EQ(listed[0].substr(bar + 19), ";" + c.entry.substr(bar + 1));
    EXPECT_EQ(readFile(bob_ / c.stored), c.bytes);
  }
}

// The old text is longer than the new one, so overwriting without truncation would show as "newuch
// longer old text".
TEST_F(Upload, AnExistingTargetKeepsNoOldBytes) {
  listing(0);
  writeFile(bob_ / "a.txt", "a much longer old text");
  ASSERT_EQ(upload("usr_bob/a.txt", "new"), 0);
  EXPECT_EQ(readFile(bob_ / "_0001.txt"), "new");
}

// The folder name has a point and the file name has none: taking the last point of the whole
// target would give the extension "b/readme".
TEST_F(Upload, TheExtensionComesFromTheFileNameAlone) {
  const fs::path dotted = site_ / "usr_a.b";
  fs::create_directories(dotted);
  writeFile(dotted / "descript.ion", "");
  ASSERT_EQ(upload("usr_a.b/readme", "r"), 0);
  EXPECT_EQ(lines(dotted / "descript.ion").at(0).substr(0, 13), "0001.;readme;");
  EXPECT_EQ(readFile(dotted / "_0001."), "r");
}

// With no listing, the plain file x.txt is renamed to a numbered one and listed together with the
// upload, while the already numbered _0001.lsp stays unlisted and untouched.
TEST_F(Upload, AFolderWithoutListingGetsOneBuiltFromItsFiles) {
  writeFile(bob_ / "x.txt", "old x");
  writeFile(bob_ / "_0001.lsp", "stored");
  ASSERT_EQ(upload("usr_bob/noext", "abc"), 0);
  auto listed = lines(bob_ / "descript.ion");
  ASSERT_EQ(listed.size(), 2u);
  std::smatch m;
  std::map<std::string, std::string> numbers;
  for (const std::string& line : listed) {
    ASSERT_TRUE(std::regex_match(line, m, std::regex("(\\d{4})\\.(txt|);(x\\.txt|noext); (\\d+) ;([^;]+);(.*)")))
        << line;
    // This holds for the uploaded file too: the description sent with it does not appear in a
    // rebuilt listing.
    EXPECT_EQ(m[6].str(), m[3].str()) << "the description repeats the name";
    EXPECT_TRUE(std::regex_match(m[5].str(), StampPattern));
    numbers[m[3]] = m[1];
  }
  // Either file may come first, so the two numbers are compared as a set.
  EXPECT_EQ((std::set<std::string>{numbers["x.txt"], numbers["noext"]}), (std::set<std::string>{"0001", "0002"}));
  EXPECT_EQ(readFile(bob_ / ("_" + numbers["x.txt"] + ".txt")), "old x");
  EXPECT_EQ(readFile(bob_ / ("_" + numbers["noext"] + ".")), "abc");
  EXPECT_EQ(readFile(bob_ / "_0001.lsp"), "stored");
  EXPECT_TRUE(fs::is_directory(bob_ / "Tmp"));
  EXPECT_TRUE(fs::is_empty(bob_ / "Tmp"));
  // The exact set also proves that neither x.txt nor noext is left under its plain name.
  EXPECT_EQ(namesIn(bob_), (std::set<std::string>{"descript.ion", "Tmp", "_0001.lsp", "_" + numbers["x.txt"] + ".txt",
                                                  "_" + numbers["noext"] + "."}));
}

// _0001.txt is taken but unlisted, so the rebuild must number around it. Tmp already holds a
// leftover, which must be gone afterwards.
TEST_F(Upload, ARebuildKeepsAnUnlistedStoredFileOfTheSameName) {
  writeFile(bob_ / "x.txt", "old x");
  writeFile(bob_ / "_0001.txt", "stored one");
  fs::create_directories(bob_ / "Tmp");
  writeFile(bob_ / "Tmp" / "left", "left over");
  ASSERT_EQ(upload("usr_bob/y.txt", "y"), 0);
  EXPECT_EQ(readFile(bob_ / "_0001.txt"), "stored one");
  // Files are found through the listing's first field, so the test does not depend on which
  // numbers were given.
  std::set<std::string> contents;
  for (const std::string& line : lines(bob_ / "descript.ion"))
    contents.insert(readFile(bob_ / ("_" + line.substr(0, line.find(';')))));
  EXPECT_EQ(contents, (std::set<std::string>{"old x", "y"}));
  EXPECT_TRUE(fs::is_empty(bob_ / "Tmp"));
}

// A refusal must answer -1 and change nothing, neither in the site nor beside it.
TEST_F(Upload, HostileTargetsWriteNothing) {
  listing(0);
  writeFile(root_ / "outside" / "victim", "keep");
  fs::create_directory_symlink(root_ / "outside", site_ / "usr_eve");
  fs::create_symlink(root_ / "outside" / "victim", bob_ / "a.txt");
  // Taken after both links are made and from root_, so a write through a link into outside would
  // show as well.
  const auto before = treeOf(root_);
  // Covers paths that leave the site, names reserved for stored files and the listing in either
  // case, absent or nested file names, links as folder and as file, an unknown folder, a
  // backslash, a control character and an empty target.
  for (const char* target : {"../x", "/etc/hostname", "usr_bob/../../x", "usr_bob/_0001.txt", "usr_bob/descript.ion",
                             "usr_bob/DESCRIPT.ION", "usr_bob", "usr_bob/", "usr_bob/sub/x", "usr_bob/.", "usr_bob/..",
                             "usr_eve/a.txt", "usr_bob/a.txt", "usr_nobody/a.txt", "usr_b/o/b", "bob/a.txt",
                             "usr_bob\\a.txt", "usr_bob/a\x01.txt", ""}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(upload(target, "evil"), -1);
    EXPECT_EQ(treeOf(root_), before);
  }
}

TEST_F(Upload, BodiesWithoutTheirFieldsAnswerMinusOne) {
  listing(0);
  EXPECT_EQ(save("abc"), -1);
  EXPECT_EQ(save(std::string(100, 'z')), -1);
  EXPECT_EQ(save(""), -1);
  EXPECT_EQ(save_(nullptr, 0), -1);
  EXPECT_EQ(save(multipartBody({{"descri", "d"}}, "a.txt", "abc")), -1) << "no target";
  EXPECT_EQ(save(multipartBody({{"target", "usr_bob/a.txt"}}, "", "abc")), -1) << "no client file name";
  // The blanks alone fill the first 1000 bytes, so the otherwise complete form begins just past
  // them.
  const std::string late = std::string(1000, ' ') + multipartBody({{"target", "usr_bob/a.txt"}}, "a", "abc");
  EXPECT_EQ(save(late), -1) << "a field beyond the first 1000 bytes";
  EXPECT_EQ(save(multipartBody({{"target", "usr_bob/a.txt"}}, "a", "abc") + std::string(100, 'z')), -1)
      << "no line break near the end";
  // None of the refused bodies may leave a file or a Tmp folder behind.
  EXPECT_EQ(namesIn(bob_), std::set<std::string>{"descript.ion"});
}

// Cuts the body at each length from 0 to full. Some cut bodies may still be stored, so the count
// is not fixed; what must hold is that each 0 adds exactly one line and each -1 adds none. The
// line break inside the file's bytes gives the saver a false end to meet.
TEST_F(Upload, EveryPrefixOfABodyIsSafe) {
  listing(0);
  const std::string body = multipartBody({{"descri", "d"}, {"target", "usr_bob/a.txt"}}, "a.txt", "abc\r\ndef");
  int stored = 0;
  for (std::size_t n = 0; n <= body.size(); ++n) {
    const int32_t result = save(body.substr(0, n));
    ASSERT_TRUE(result == 0 || result == -1) << n << ": " << result;
    stored += result == 0;
  }
  EXPECT_GT(stored, 0);
  EXPECT_EQ(lines(bob_ / "descript.ion").size(), std::size_t(stored));
}

// Two threads store 50 files each in one folder. Each file's contents are its own name, so a lost
// line, a number given twice or swapped bytes would all show.
TEST_F(Upload, TwoSaversAtOnceLoseNothing) {
  listing(0);
  auto saver = [&](int id) {
    for (int k = 0; k < 50; ++k) {
      const std::string name = "s" + std::to_string(id) + "-" + std::to_string(k) + ".txt";
      EXPECT_EQ(upload("usr_bob/" + name, name), 0);
    }
  };
  std::thread first(saver, 1), second(saver, 2);
  first.join();
  second.join();
  const auto listed = lines(bob_ / "descript.ion");
  ASSERT_EQ(listed.size(), 100u);
  std::set<std::string> stored;
  for (const std::string& line : listed) {
    const std::string field1 = line.substr(0, line.find(';'));
    // For "0001.txt;s1-0.txt; 8 ;" field1 has 8 characters, the search starts at 9 and nameEnd is
    // 17, which leaves the 8 characters of s1-0.txt.
    const std::size_t nameEnd = line.find(';', field1.size() + 1);
    EXPECT_TRUE(stored.insert(field1).second) << "number given twice: " << field1;
    EXPECT_EQ(readFile(bob_ / ("_" + field1)), line.substr(field1.size() + 1, nameEnd - field1.size() - 1));
  }
  // The 100 stored files and the listing; no Tmp, as the listing existed from the start.
  EXPECT_EQ(namesIn(bob_).size(), 101u);
}

// Registers the library, creates its object by name and saves through SaveData, then unregisters
// it.
TEST_F(Upload, ByProgIdThroughTheAutomationLayer) {
  using namespace ql::automation;
  const fs::path registry = ql::automation::testing::scratchRegistry();
  ASSERT_FALSE(registry.empty());
  auto registerServer = entry<int (*)(const char*)>("quillane_register_server");
  auto unregisterServer = entry<int (*)()>("quillane_unregister_server");
  ASSERT_TRUE(registerServer && unregisterServer);
  ASSERT_EQ(registerServer(nullptr), 0);
  {
    RegistryStore& store = RegistryStore::shared();
    auto defaultOf = [&](const std::string& key) {
      uint32_t handle = 0;
      RegValue value;
      if (store.openKey(RegRootFirst, key, RegAccess::QueryValue, handle) != 0) return std::string("<none>");
      store.queryValue(handle, "", value);
      store.closeKey(handle);
      return value.data.substr(0, value.data.find('\0'));
    };
    const std::string clsid = defaultOf("Plinder.uploadFilen\\CLSID");
    ASSERT_TRUE(std::regex_match(clsid, std::regex("\\{[0-9A-F-]{36}\\}"))) << clsid;
    EXPECT_EQ(defaultOf("CLSID\\" + clsid + "\\ProgID"), "Plinder.uploadFilen");
    // Both paths are resolved, so a link or a relative part makes no difference; a path that does
    // not exist throws.
    EXPECT_EQ(fs::canonical(defaultOf("CLSID\\" + clsid + "\\InprocServer32")), fs::canonical(PLINDER_PATH));
    EXPECT_TRUE(std::regex_match(defaultOf("CLSID\\" + clsid + "\\TypeLib"), std::regex("\\{[0-9A-F-]{36}\\}")));
  }
  listing(0);
  ObjectRef saver;
  CallFailure failure;
  // The spelling differs from the registered one on purpose: the name is found regardless of case.
  ASSERT_TRUE(createObject("plinder.UPLOADFILEN", saver, failure)) << failure.description;
  // The returned bool says whether the call went through; the saver's own answer is in result. A
  // refused body therefore still gives true.
  auto call = [&](Variant dat, Variant& result) {
    std::vector<Variant> args{std::move(dat)};
    return saver->invoke("SaveData", Kind::Method, args, result, failure);
  };
  auto bytesOf = [](const std::string& text, uint16_t type) {
    std::vector<Variant> items;
    // unsigned char keeps the bytes of the Cyrillic description in 128 to 255 instead of turning
    // negative.
    for (unsigned char c : text) items.push_back(type == VarType::Byte ? Variant::ofByte(c) : Variant::ofInt(c));
    return Variant::ofArray(type, std::move(items));
  };
  const std::string body = multipartBody({{"descri", "по ProgID"}, {"target", "usr_bob/p.lsp"}}, "p.lsp", "(P)");
  Variant result;
  ASSERT_TRUE(call(bytesOf(body, VarType::Byte), result));
  EXPECT_EQ(result.type, VarType::I2);
  EXPECT_EQ(result.i, 0);
  EXPECT_EQ(readFile(bob_ / "_0001.lsp"), "(P)");
  EXPECT_TRUE(lines(bob_ / "descript.ion").back().ends_with(";по ProgID"));
  ASSERT_TRUE(call(bytesOf(body, VarType::Variant), result)) << "an array of integers";
  EXPECT_EQ(result.i, 0);
  // A string is not accepted as bytes: the call succeeds but answers -2, apart from the -1 of a
  // bad body.
  ASSERT_TRUE(call(Variant::ofString(body), result));
  EXPECT_EQ(result.type, VarType::I2);
  EXPECT_EQ(result.i, -2);
  Variant outOfRange = bytesOf(body, VarType::Variant);
  // 300 does not fit a byte. The answer is then a positive number of the wider type I4.
  outOfRange.items[5] = Variant::ofInt(300);
  ASSERT_TRUE(call(outOfRange, result));
  EXPECT_EQ(result.type, VarType::I4);
  EXPECT_GT(result.i, 0);
  ASSERT_TRUE(call(bytesOf("abc", VarType::Byte), result));
  EXPECT_EQ(result.i, -1);
  // Of the five calls only the byte array and the integer array stored something.
  EXPECT_EQ(lines(bob_ / "descript.ion").size(), 2u);

  std::vector<Variant> none;
  // A wrong argument count or an unknown member fails the call itself, with the reason in failure
  // and not in result.
  EXPECT_FALSE(saver->invoke("SaveData", Kind::Method, none, result, failure));
  EXPECT_EQ(failure.number, Fail::ArgumentCount);
  EXPECT_FALSE(saver->invoke("Save", Kind::Method, none, result, failure));
  EXPECT_EQ(failure.number, Fail::NoMember);
  const auto members = saver->members();
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "SaveData");
  ASSERT_EQ(members[0].parameters.size(), 1u);
  EXPECT_EQ(members[0].parameters[0].name, "Dat");

  // The object is released before its class is unregistered; creating it again must then fail.
  saver.reset();
  ASSERT_EQ(unregisterServer(), 0);
  EXPECT_FALSE(createObject("Plinder.uploadFilen", saver, failure));
  EXPECT_EQ(failure.number, Fail::ClassUnknown);
}

}  // namespace
