/*
 * Checks the text table that `lspObjList` leaves in the machine's pending output. The fixture's
 * `table` makes the call, cuts the output into lines and checks the width of each; `names` then
 * picks the first column out of those lines. The tests cover the frame, the choice and order of
 * atoms, cells too long for one line, and the replacing of earlier output.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/atoms.h"
#include "core/objtable.h"
#include "core/reader.h"

namespace ql {
namespace {

struct ObjTableTest : ::testing::Test {
  Machine m;

  // The table's lines for (OBJLIST arg), each checked to be 79 characters.
  std::vector<Text> table(Obj* arg) {
    // A null `arg` stands for a call without arguments, which lists every atom.
    Ref args = arg ? m.cons(arg, nullptr) : Ref();
    EXPECT_EQ(lspObjList(m, args.get()), m.t);
    std::vector<Text> lines;
    std::size_t from = 0;
    for (std::size_t nl; (nl = m.pendingOutput.find(u'\n', from)) != Text::npos; from = nl + 1) {
      lines.push_back(m.pendingOutput.substr(from, nl - from));
      EXPECT_EQ(lines.back().size(), 79u) << toUtf8(lines.back());
    }
    EXPECT_EQ(from, m.pendingOutput.size());  // every line ends with a line feed
    return lines;
  }
  // The trimmed name cells of the rows, in table order.
  static std::vector<std::string> names(const std::vector<Text>& lines) {
    std::vector<std::string> out;
    // Skips the border, heading and border on top and the border at the end. Each line left counts
    // as one atom, so this suits only tables in which no cell continues on a further line.
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
      Text cell = lines[i].substr(1, 41);
      // For a blank cell the search gives npos, and npos + 1 is 0, so the whole cell is erased.
      cell.erase(cell.find_last_not_of(u' ') + 1);
      out.push_back(toUtf8(cell));
    }
    return out;
  }
};

TEST_F(ObjTableTest, FramesTheTable) {
  std::vector<Text> lines = table(MakeAtom(m, u"NLAMBDA"));
  ASSERT_EQ(lines.size(), 5u);
  // The widths add up to the 79 characters `table` checks: 41 + 17 + 17 and four separators.
  Text border = u"+" + Text(41, u'-') + u"+" + Text(17, u'-') + u"+" + Text(17, u'-') + u"+";
  EXPECT_EQ(lines[0], border);
  EXPECT_EQ(toUtf8(lines[1]),
            "| Имя атома                               | Станд. флаги    | Доп. флаги      |");
  EXPECT_EQ(lines[2], border);
  EXPECT_EQ(toUtf8(lines[3]),
            "|NLAMBDA                                  |APVAL;           |                 |");
  EXPECT_EQ(lines[4], border);
}

TEST_F(ObjTableTest, SelectsAndSortsByName) {
  for (const char* name : {"QZR", "xqzy", "QZAR", "AQZ", "QAR", "\"qz\"", "\"QZ\"", "\"a qz\""})
    MakeAtom(m, fromUtf8(name));
  // Strings match with their letter case, symbols without; codes order the rows.
  std::vector<std::string> byString = {"\"a qz\"", "\"qz\"", "AQZ", "QZAR", "QZR", "xqzy"};
  EXPECT_EQ(names(table(MakeString(m, u"qz"))), byString);
  std::vector<std::string> bySymbol = {"\"a qz\"", "\"qz\"", "AQZ", "QZAR", "QZR", "qz", "xqzy"};
  // Making the atom qz to search with also adds it to the table, hence the extra row. The search
  // by string has to come first, while qz does not exist yet.
  EXPECT_EQ(names(table(MakeAtom(m, u"qz"))), bySymbol);
  EXPECT_EQ(names(table(nullptr)).size(), m.objList.count());
  Ref pair = ReadExpr(m, u"(A B)");  // a list argument has no name: every atom
  EXPECT_EQ(names(table(pair.get())).size(), m.objList.count());
}

TEST_F(ObjTableTest, LongCellsContinueOnFurtherLines) {
  Atom* f = MakeAtom(m, u"QQF");
  f->cls = Cls::Expr;
  Ref plist = ReadExpr(m, u"(DOC \"a property list longer than one cell\")");
  assign(f->plist, plist.get());
  std::vector<Text> lines = table(f);
  // Three heading lines, three for the 17-character pieces of the property list, and the closing
  // border.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(toUtf8(lines[3]),
            "|QQF                                      |EXPR;            |(DOC \"a property |");
  EXPECT_EQ(toUtf8(lines[4]),
            "|                                         |                 |list longer than |");
  EXPECT_EQ(toUtf8(lines[5].substr(60)), "|one cell\")       |");

  Text longName(100, u'Z');
  std::vector<Text> named = table(MakeAtom(m, longName));
  ASSERT_EQ(named.size(), 7u);
  // The name is cut to 80 characters and three dots: 41 on the first line, 39 and two dots on the
  // second, the last dot on the third.
  EXPECT_EQ(named[4].substr(38, 4), u"ZZ..");
  EXPECT_EQ(named[5].substr(0, 3), u"|. ");
}

TEST_F(ObjTableTest, ReplacesPendingOutput) {
  m.pendingOutput = u"earlier output\n";
  table(MakeAtom(m, u"T"));
  // Without the replacement, a second `table` call in one test would also get the lines of the
  // first.
  EXPECT_TRUE(m.pendingOutput.starts_with(u"+---"));
}

}  // namespace
}  // namespace ql
