/*
 * Runs InitLisp on a machine with a temporary home folder, then checks the machine's settings and
 * what the recording host was told. A case that has an ini file writes it before InitLisp, because
 * the file is read during that call. Expressions evaluated afterwards show the settings at work.
 * The closing table checks splitCommandLine by itself, without a machine.
 */
#include "startup/init.h"

#include <gtest/gtest.h>

#include <regex>

#include "startup/startup_fixture.h"

namespace ql {
namespace {

using Init = StartupTest;

std::vector<std::string> texts(const std::vector<Text>& v) {
  std::vector<std::string> out;
  for (const Text& t : v) out.push_back(toUtf8(t));
  return out;
}

TEST_F(Init, WithoutAFileEverythingTakesItsDefault) {
  // A value that is not the default, so the 10000 below can only come from InitLisp.
  m.settings.szAst = 5;
  InitLisp(m);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.output, u"");  // the boxes keep their look
  EXPECT_EQ(m.settings.szAst, 10000);
  EXPECT_EQ(m.cmdArgs, std::vector<Text>{u""});
  EXPECT_TRUE(m.echoFlag);
  EXPECT_EQ(m.journal, nullptr);
  std::string caption = toUtf8(host.caption);
  EXPECT_TRUE(std::regex_match(caption, std::regex(R"(Quillane Вер=0\.1\.0 Date=\d\d\.\d\d\.\d{4} Time=\d\d:\d\d:\d\d)")))
      << caption;
  EXPECT_EQ(run("_VER"), "\"" + caption + "\"");
  EXPECT_EQ(run("(STRINGP _VER)"), "T");
}

TEST_F(Init, MessagesSettingsJournalAndCommandLine) {
  writeFile("quillane.ini",
            "SZAST=0\nSZOST=10\nSZHASH=100\nSZLEX=50\nSZOUT=10\nSZSAV=1\nLOG=1\nNEST=2\n"
            "LIB=./none.lsp\nCMDLINE=a  \"b\tc\" \nTGC=50\nMGC=0\nNWIN=0\nNFIL=20\nNBLO=20\nNCOM=20\n"
            "NDLG=10\nNSTA=0\nTINT=2999\n");
  InitLisp(m);
  // A rejected value costs one message and falls back: SZAST=0 gives 10000 and TINT=2999 gives
  // 3000.
  EXPECT_EQ(texts(host.messages), (std::vector<std::string>{
                                      "В ini-файле неверен параметр szAst!",
                                      "Файл библиотеки " + home_.string() + "/none.lsp не найден!",
                                      "В ini-файле неверен параметр tInt!"}));
  EXPECT_EQ(host.output, u" ");  // restyled
  EXPECT_EQ(m.settings.szAst, 10000);
  EXPECT_EQ(m.settings.szLex, 50);
  EXPECT_EQ(m.settings.nSta, 0);
  EXPECT_EQ(m.settings.tInt, 3000);
  EXPECT_EQ(m.settings.nest, 2);
  EXPECT_EQ(m.cmdArgs, (std::vector<Text>{u"", u"a", u"\"b\tc\""}));
  ASSERT_NE(m.journal, nullptr);
  EXPECT_TRUE(lines(home_ / "quillane.log").at(0).ends_with(" Журнал открыт >>>"));
  // The settings are in force: a text of more than 50 lexemes does not read.
  EXPECT_EQ(run("(PLUS 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1)"), "25");
  m.clearFlags();
  // Read directly, because the fixture's eval expects a text to read without error. The flags are
  // cleared first so that errFlag can only come from this read.
  ReadExpr(m, u"(PLUS 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1)");
  EXPECT_TRUE(m.errFlag);
}

TEST_F(Init, RunsAgainWithTheFileAsItIsThen) {
  writeFile("quillane.ini", "SZAST=500\n");
  InitLisp(m);
  run("(PRINT 1)");
  std::size_t atoms = m.objList.count(), builtins = m.builtins.size();
  host.messages.clear();
  writeFile("quillane.ini", "SZAST=600\n");
  InitLisp(m);
  EXPECT_EQ(m.settings.szAst, 600);
  // CMDLINE is not among the 17: the library test below leaves it out and gets no message.
  EXPECT_EQ(host.messages.size(), 17u);  // every other key is missing again
  // A second run adds no atoms or builtins to those already there.
  EXPECT_EQ(m.objList.count(), atoms);
  EXPECT_EQ(m.builtins.size(), builtins);
  EXPECT_EQ(run("(PRINT 2)"), "2");
}

TEST_F(Init, LibraryThatExistsIsLoadedQuietly) {
  writeFile("lib.lsp", "(DEFUN F () 1)\n");
  writeFile("quillane.ini",
            "SZAST=1\nSZOST=1\nSZHASH=1\nSZLEX=100\nSZOUT=1\nSZSAV=0\nLOG=0\nNEST=0\nLIB=./lib.lsp\n"
            "TGC=1\nMGC=1\nNWIN=1\nNFIL=1\nNBLO=1\nNCOM=1\nNDLG=1\nNSTA=1\nTINT=0\n");
  // A TINT of 0 passes without a message, although 2999 is refused above.
  InitLisp(m);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(toUtf8(m.settings.lib), (home_ / "lib.lsp").string());
  EXPECT_FALSE(m.anyFlag());
  EXPECT_EQ(m.topExpr.get(), nullptr);
  EXPECT_TRUE(m.echoFlag);
}

// The list starts with an empty word even for an empty line. Tabs and quotes do not count as
// separators or grouping, so "x y" in quotes becomes two words, each keeping its own quote mark.
TEST(SplitCommandLine, BlanksAloneSeparate) {
  struct Case {
    const char16_t* line;
    std::vector<Text> words;
  } cases[] = {
      {u"", {u""}},
      {u"   ", {u""}},
      {u"a  b", {u"", u"a", u"b"}},
      {u" one\ttwo \"x y\" ", {u"", u"one\ttwo", u"\"x", u"y\""}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << toUtf8(c.line);
}

}  // namespace
}  // namespace ql
