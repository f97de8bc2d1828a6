// The line-indexed reader, the sequential line input, the directory search
// and the failure numbers, on files in a fresh temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dirsearch.h"
#include "platform/failures.h"
#include "platform/fstr.h"
#include "platform/lineinput.h"

namespace fs = std::filesystem;
using ql::Text;

namespace {

class FilesTest : public testing::Test {
 protected:
  // mkdtemp replaces the X's inside the buffer it is given, so the pattern has to be a writable
  // string and dir_ is set after the call, when it holds the real name.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ql-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The stream is a temporary: it is flushed and closed at the end of its statement, so the bytes
  // are on disk before a caller opens the returned path. An existing file of that name is
  // replaced, which lets the table test reuse t.txt for each case.
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  fs::path dir_;
};

struct Line {
  Text text;
  bool eof;
};

// GetLine(0) means the line after the current place, so this needs a reader that still stands at
// its first line, and it leaves the place one past the last. Eof is copied after each read because
// the next read can change it.
std::vector<Line> allLines(ql::Fstr& r) {
  std::vector<Line> lines;
  for (int i = 0; i < r.GlobStr(); ++i) {
    Text t = r.GetLine(0);
    lines.push_back({t, r.Eof()});
  }
  return lines;
}

std::vector<Text> texts(ql::Fstr& r) {
  std::vector<Text> out;
  for (const Line& l : allLines(r)) out.push_back(l.text);
  return out;
}

TEST_F(FilesTest, FstrSplitsLinesAsTheTableSays) {
  struct Case {
    std::string bytes;
    bool dosMode;
    std::vector<Text> lines;
  };
  // A final line feed closes the last line and opens no further one, so "\n" is one empty line and
  // "a\nb" has as many lines as "a\nb\n". With dosMode on, carriage returns before the line feed
  // are dropped, both of them in "\r\r\n"; with it off they stay in the text.
  const Case cases[] = {
      {"a\nb\n", false, {u"a", u"b"}},
      {"a\n\nb\n", false, {u"a", u"", u"b"}},
      {"\n", false, {u""}},
      {"a\r\nb\r\n", true, {u"a", u"b"}},
      {"a\r\nb\r\n", false, {u"a\r", u"b\r"}},
      {"\r\r\nx\n", true, {u"", u"x"}},
      {"a\nb", false, {u"a", u"b"}},  // the last byte stays
      {"", false, {u""}},             // an empty file is one empty line
      {"\xEF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0", true, {u"привет", u"мир"}},  // Windows-1251
      {"строка\n", false, {u"строка"}},
  };
  for (const Case& c : cases) {
    ql::Fstr r;
    r.DosMode(c.dosMode);
    ASSERT_EQ(r.fstrOpen(write("t.txt", c.bytes)), 0);
    EXPECT_EQ(r.GlobStr(), int32_t(c.lines.size())) << c.bytes;
    EXPECT_EQ(texts(r), c.lines) << c.bytes;
  }
}

TEST_F(FilesTest, FstrPlacesAndEndFlag) {
  ql::Fstr r;
  ASSERT_EQ(r.fstrOpen(write("t.txt", "a\n\nb\n")), 0);
  EXPECT_EQ(r.CurrStr(), 1);
  auto lines = allLines(r);
  EXPECT_FALSE(lines[1].eof);  // the empty line is no end
  // Three lines are read and the place is 4, yet the end flag is still down: it goes up at the
  // first read that finds no line, not at the read of the last one.
  EXPECT_EQ(r.CurrStr(), 4);
  EXPECT_FALSE(r.Eof());
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(r.GetLine(0), u"");
    EXPECT_TRUE(r.Eof());
    EXPECT_EQ(r.CurrStr(), 0);
  }
  // A read by number leaves the end state: the flag falls, and the place becomes the line after
  // the one read.
  EXPECT_EQ(r.GetLine(1), u"a");
  EXPECT_FALSE(r.Eof());
  EXPECT_EQ(r.CurrStr(), 2);
  // Numbers outside 1 to 3 behave like a read past the end. The good read at the top of each round
  // lowers the flag first, so the check sees it raised by the bad number itself.
  for (int n : {-1, r.GlobStr() + 1}) {
    r.GetLine(1);
    EXPECT_EQ(r.GetLine(n), u"");
    EXPECT_TRUE(r.Eof());
    EXPECT_EQ(r.CurrStr(), 0);
  }
  EXPECT_EQ(r.GetLine(3), u"b");
}

// A missing file and a dot-file both answer 0, the same as a successful open. A caller who needs
// to tell them apart has to ask isOpen or look for a line count of 0.
TEST_F(FilesTest, FstrMissingFileLeavesAnEmptyReader) {
  ql::Fstr r;
  EXPECT_EQ(r.fstrOpen(dir_ / "none.txt"), 0);
  EXPECT_EQ(r.GlobStr(), 0);
  EXPECT_EQ(r.GetLine(1), u"");
  EXPECT_TRUE(r.Eof());
  write(".hidden", "x\n");  // a dot-file is no normal file
  EXPECT_EQ(r.fstrOpen(dir_ / ".hidden"), 0);
  EXPECT_FALSE(r.isOpen());
}

TEST_F(FilesTest, FstrLongFilesChunksAndTableGrowth) {
  std::string big;
  std::vector<Text> expected;
  // The text runs just past 3 MiB, and the line lengths cycle through 97 different tails, so line
  // ends fall at many different offsets within whatever blocks the reader uses.
  for (int i = 0; big.size() < 3u * (1 << 20) + 100; ++i) {
    std::string line = std::to_string(i) + std::string(std::size_t(i % 97), 'x');
    big += line + "\n";
    expected.push_back(ql::fromUtf8(line));
  }
  big += std::string(70000, 'y');  // a last line longer than the read-ahead window
  expected.push_back(ql::fromUtf8(std::string(70000, 'y')));
  ql::Fstr r;
  // Both sizes are given below their least value and are raised, to 2 and 1. With a start that
  // small, tens of thousands of lines force the table to grow while the file is indexed.
  r.InitSize(1);  // raised to 2
  r.ExtSize(0);   // raised to 1
  EXPECT_EQ(r.InitSize(), 2);
  EXPECT_EQ(r.ExtSize(), 1);
  ASSERT_EQ(r.fstrOpen(write("big.txt", big)), 0);
  EXPECT_EQ(r.length(), int64_t(big.size()));
  EXPECT_EQ(texts(r), expected);
  // Line numbers count from 1 and the vector from 0, hence the difference of one.
  EXPECT_EQ(r.GetLine(12345), expected[12344]);  // out of order
}

TEST_F(FilesTest, FstrCodePage866) {
  ql::Fstr r;
  // The page decides what the upper bytes mean: 0xE0 is "р" in page 866 but "а" in Windows-1251.
  // 0xC4 is a box-drawing line here.
  r.CodePage(866);
  ASSERT_EQ(r.fstrOpen(write("dos.txt", "\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\xC4\n")), 0);
  EXPECT_EQ(r.GetLine(1), u"Привет Ё─");
}

TEST_F(FilesTest, LineInputEndsLinesAtEveryBreak) {
  // CR LF counts as one break, a lone CR and a lone LF as one each, so "\n\n" yields an empty line
  // between "c" and "d". The unfinished "d" is still delivered.
  int fd = ::open(write("in.txt", "a\r\nb\rc\n\nd").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ql::LineInput in(fd);
  std::vector<std::string> lines;
  std::string line;
  while (!in.atEnd() && in.next(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_FALSE(in.next(line));
  // The offset is in bytes: "a", CR and LF fill 0 to 2, so 3 is the start of "b". Seeking also
  // makes a reader that had reached its end readable again.
  in.seek(3);
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "b");
  ::close(fd);
}

TEST_F(FilesTest, LineInputCarriageReturnAtABlockEdge) {
  std::string bytes(65535, 'q');
  bytes += "\r\nz";  // the CR is the block's last byte, its LF the next block's first
  int fd = ::open(write("edge.txt", bytes).c_str(), O_RDONLY);
  ql::LineInput in(fd);
  std::string line;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line.size(), 65535u);
  // The reader has to remember the CR across the refill. If it took the LF as a break of its own,
  // an empty line would come out here before "z".
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "z");
  EXPECT_TRUE(in.atEnd());
  ::close(fd);
}

TEST_F(FilesTest, DirectorySearchMatchesAndFilters) {
  write("a.txt", "1");
  write("b.TXT", "22");
  write("noext", "");
  write(".dot.txt", "");
  fs::create_directory(dir_ / "sub.txt");
  write("ro.txt", "");
  // Removing the owner's write permission is what produces the ReadOnly attribute checked further
  // down.
  fs::permissions(dir_ / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
  auto names = [&](const std::string& pattern, uint32_t asked) {
    std::vector<Text> out;
    for (const auto& e : ql::findEntries(dir_ / pattern, asked)) out.push_back(e.name);
    return out;
  };
  // Letter case counts, so b.TXT is no match. The dot-file and the folder match the pattern but
  // are left out until their attributes are asked for, while a read-only file needs no asking.
  // Results come sorted by name.
  EXPECT_EQ(names("*.txt", 0), (std::vector<Text>{u"a.txt", u"ro.txt"}));
  EXPECT_EQ(names("*.txt", ql::Attr::Hidden | ql::Attr::Folder),
            (std::vector<Text>{u".dot.txt", u"a.txt", u"ro.txt", u"sub.txt"}));
  EXPECT_EQ(names("?.*", 0), (std::vector<Text>{u"a.txt", u"b.TXT"}));
  // As in DOS, "*.*" also takes names without a dot, here noext.
  EXPECT_EQ(names("*.*", 0), (std::vector<Text>{u"a.txt", u"b.TXT", u"noext", u"ro.txt"}));
  EXPECT_EQ(names("b.TXT", 0), (std::vector<Text>{u"b.TXT"}));
  EXPECT_TRUE(names("B.TXT", 0).empty());
  EXPECT_TRUE(names("sub.txt", 0).empty());
  // The indexes below rely on the sorted order: .dot.txt, a.txt, b.TXT, noext, ro.txt, sub.txt.
  auto found = ql::findEntries(dir_ / "*", ql::Attr::Hidden | ql::Attr::Folder);
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(found[0].attributes, ql::Attr::Archive | ql::Attr::Hidden);  // .dot.txt
  EXPECT_EQ(found[2].size, 2);                                           // b.TXT
  EXPECT_EQ(found[4].attributes & ql::Attr::ReadOnly, ql::Attr::ReadOnly);
  EXPECT_EQ(found[5].attributes, ql::Attr::Folder);
  EXPECT_FALSE(ql::anyEntry(dir_ / "nothing*", 0));
  // The star takes "XX" and the question mark needs exactly one character: "Y" here, nothing in
  // the next text, which therefore fails.
  EXPECT_TRUE(ql::wildcardMatch(u"a*b?c", u"aXXbYc"));
  EXPECT_FALSE(ql::wildcardMatch(u"a*b?c", u"aXXbc"));
}

TEST_F(FilesTest, FailureNumbers) {
  // The same ENOENT gives two numbers: 53 when the parent folder exists and just the file is
  // missing, 76 when the folder itself is missing. That is why the path is passed along.
  EXPECT_EQ(ql::failureNumber(ENOENT, dir_ / "missing.txt"), 53);
  EXPECT_EQ(ql::failureNumber(ENOENT, dir_ / "nofolder" / "missing.txt"), 76);
  struct Row {
    int err;
    int32_t number;
  };
  for (Row r : {Row{ENOTDIR, 76}, {EACCES, 75}, {EROFS, 75}, {ENOTEMPTY, 75}, {EBUSY, 70},
                {EEXIST, 58}, {ENOSPC, 61}, {EMFILE, 67}, {ENAMETOOLONG, 52}, {EIO, 57},
                {EXDEV, 74}, {EINVAL, 5}})
    EXPECT_EQ(ql::failureNumber(r.err), r.number) << r.err;
  EXPECT_EQ(ql::failureDescription(53), u"Файл не найден");
  EXPECT_EQ(ql::failureDescription(91), u"Неожиданный конец списка");
  EXPECT_EQ(ql::failureDescription(7), u"Недостаточно памяти");
}

}  // namespace
