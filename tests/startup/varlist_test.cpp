/*
 * Compares the table VARLIST adds to the pending output with one built here from the same column
 * widths. Variables are created by evaluating expressions, so the row order reflects the order of
 * binding. The builtin's result tells a printed table, T, from a machine without variables, NIL.
 */
#include "startup/varlist.h"

#include <gtest/gtest.h>

#include "startup/startup_fixture.h"

namespace ql {
namespace {

using VarList = StartupTest;

const std::string kBorder =
    "+" + std::string(31, '-') + "+---------+" + std::string(34, '-') + "+\n";
const std::string kHead = kBorder + "| Имя переменной " + std::string(15, ' ') +
                          "| Тип     | Значение " + std::string(24, ' ') + "|\n" + kBorder;

// One row; the name and value padded to their columns.
std::string row(const std::string& name, const std::string& type, const std::string& value) {
  auto pad = [](const std::string& s, std::size_t width) {
    // Width is counted in UTF-16 units, since a Cyrillic letter takes two bytes in UTF-8. The text
    // must fit its column: the subtraction is unsigned and would wrap.
    return s + std::string(width - fromUtf8(s).size(), ' ');
  };
  return "|" + pad(name, 31) + "|" + pad(type, 9) + "|" + pad(value, 34) + "|\n";
}

TEST_F(VarList, GlobalsNewestFirst) {
  run("(SETQ X 5)");
  run("(SETQ TEXT \"строка\")");
  m.pendingOutput = u"before";
  EXPECT_EQ(run("(VARLIST)"), "T");
  EXPECT_EQ(toUtf8(m.pendingOutput), "before\n" + kHead + row("TEXT", "Глобальн.", "\"строка\"") +
                                         row("X", "Глобальн.", "5") + kBorder);
}

TEST_F(VarList, TheFilterIgnoresLetterCase) {
  run("(SETQ X 5)");
  run("(SETQ TEXT \"строка\")");
  EXPECT_EQ(run("(VARLIST \"te\")"), "T");
  EXPECT_EQ(toUtf8(m.pendingOutput),
            "\n" + kHead + row("TEXT", "Глобальн.", "\"строка\"") + kBorder);
  m.pendingOutput.clear();
  // A filter that matches nothing still gives T and a table without rows.
  EXPECT_EQ(run("(VARLIST 'NONE)"), "T");
  EXPECT_EQ(toUtf8(m.pendingOutput), "\n" + kHead + kBorder);
}

TEST_F(VarList, LexicalThenDynamicAndGlobal) {
  run("(DEFVAR D 1)");
  run("(SETQ G 2)");
  run("(DEFUN SHOW (N) (VARLIST))");
  EXPECT_EQ(run("(SHOW 7)"), "T");
  // The parameter N comes first. G precedes D because it was set later.
  EXPECT_EQ(toUtf8(m.pendingOutput), "\n" + kHead + row("N", "Лексич.", "7") +
                                         row("G", "Глобальн.", "2") + row("D", "Динамич.", "1") +
                                         kBorder);
}

TEST_F(VarList, LongValuesTakeSeveralRows) {
  // The 80 characters fill rows of 34, 34 and 12; only the first carries the name and type.
  run("(SETQ L (QUOTE (" + std::string(39, 'A') + " " + std::string(38, 'B') +
      ")))");  // 80 characters
  run("(VARLIST)");
  EXPECT_EQ(toUtf8(m.pendingOutput),
            "\n" + kHead + row("L", "Глобальн.", "(" + std::string(33, 'A')) +
                row("", "", std::string(6, 'A') + " " + std::string(27, 'B')) +
                row("", "", std::string(11, 'B') + ")") + kBorder);
}

TEST_F(VarList, NoVariablesNoTable) {
  m.pendingOutput = u"kept";
  EXPECT_EQ(run("(VARLIST)"), "NIL");
  EXPECT_EQ(toUtf8(m.noteText), "Переменных нет");
  EXPECT_EQ(toUtf8(m.pendingOutput), "kept");
}

}  // namespace
}  // namespace ql
