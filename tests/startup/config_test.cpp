/*
 * Checks how settings text becomes Settings and back again. A file's text is joined into one
 * comma-separated string, keys are found in it by plain search, values pass lenient number
 * parsing, and complaints go to a callback in a fixed order. The first tests take these steps
 * singly on literals; the later ones run readConfig, loadConfig and the writer against a temporary
 * home folder where the library and the settings file are looked up.
 */
#include "startup/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/temp_home.h"
#include "startup/version.h"

namespace ql {
namespace {

std::string u8(TextView t) { return toUtf8(t); }

// Reads a file text as the program would and keeps the messages in order.
struct Read {
  Settings s;
  std::vector<std::string> messages;
  // ConfigText must run first, since readConfig searches the comma-joined form. Both members exist
  // before the body runs, so the messages can be collected while s is being filled.
  Read(const std::string& fileText, Program program = Desktop) {
    readConfig(ConfigText(fromUtf8(fileText)), program, s,
               [this](TextView m) { messages.push_back(u8(m)); });
  }
};

// Every key of the desktop with a valid value, so that a case can spoil one.
const std::string kComplete =
    "SZAST=10000\nSZOST=10000\nSZHASH=100\nSZLEX=10000\nSZOUT=10\nSZSAV=1\nLOG=0\nNEST=0\n"
    "LIB=x\nTGC=50\nMGC=0\nNWIN=20\nNFIL=20\nNBLO=20\nNCOM=20\nNDLG=10\nNSTA=300\nTINT=5000\n";

TEST(ConfigText, TrimsCutsAndJoinsLines) {
  // Trailing blanks are trimmed before the comment is cut, so A=1 loses its blanks and B=2 keeps
  // the one before //. The comment line and the empty line each leave an empty item, hence three
  // commas.
  EXPECT_EQ(u8(ConfigText(u"A=1  \r\n// note\n\n  B=2 // two\rC=3")), "A=1,,,  B=2 ,C=3,");
  EXPECT_EQ(u8(ConfigText(u"A=1\n")), "A=1,");
  EXPECT_EQ(u8(ConfigText(u"")), "");
}

// The key with its = may match anywhere, whatever its case: in CMDLINE=LOG=1,LOG=0 the first LOG=
// lies inside another value and gives 1. An absent key and an empty value both yield an empty
// text, so callers cannot tell them apart.
TEST(GetIniValue, PlainTextSearchUpToTheNextComma) {
  struct Case {
    const char16_t* text;
    const char16_t* key;
    const char* value;
  } cases[] = {
      {u"szast=500,", u"SZAST", "500"},
      {u"XSZAST=5,SZAST=7,", u"SZAST", "5"},          // the end of a longer key matches
      {u"CMDLINE=LOG=1,LOG=0,", u"log", "1"},          // so does another key's value
      {u"SZAST=500 ,", u"SZAST", "500 "},              // blanks kept
      {u"LIB=Lib.LSP", u"LIB", "Lib.LSP"},             // to the end without a comma
      {u"CMDLINE=a,b,", u"CMDLINE", "a"},
      {u"SZAST =500,", u"SZAST", ""},
      {u"SZAST=,", u"SZAST", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(GetIniValue(c.text, c.key)), c.value) << u8(c.text);
}

// Blanks are skipped even between digits, and parsing stops at the first character that cannot
// continue the number. Four hexadecimal digits form a signed 16-bit value, so &HFFFF is -1; the
// fifth digit of &H0FFFF makes it 65535.
TEST(IniNumber, LeadingNumberRoundedHalfToEven) {
  struct Case {
    const char16_t* text;
    double value;
  } cases[] = {
      {u"1 000", 1000},      {u"\t5\n", 5},         {u"12abc", 12},      {u"abc", 0},
      {u"", 0},              {u"-7", -7},           {u"2.5", 2},         {u"3.5", 4},
      {u"-2.5", -2},         {u"1E3", 1000},        {u"&HFFFF", -1},     {u"&H0FFFF", 65535},
      {u"&hFFFFFF", 16777215}, {u"&HFFFFFFFF", -1}, {u"&H1G", 1},        {u"&O17", 15},
      {u"&O177777", -1},     {u"&H", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(iniNumber(c.text), c.value) << u8(c.text);
}

// A home folder holding the library "x" that kComplete names.
class ConfigRead : public TempHome {
 protected:
  // kComplete says LIB=x, so without this file each desktop read of it would add a message about a
  // missing library.
  void SetUp() override {
    TempHome::SetUp();
    writeFile("x", "");
  }
};

// kComplete with the line of one key replaced.
std::string completeWith(const std::string& key, const std::string& line) {
  // The old line has to go: with SZAST =500 the search would otherwise find SZAST=10000 further on
  // and report nothing. A key that kComplete lacks makes erase throw, as at is then npos.
  std::string text = kComplete;
  std::size_t at = text.find(key + "=");
  // The count covers the line end too: SZAST starts at 0 and its line end is at 11, so 12
  // characters go.
  text.erase(at, text.find('\n', at) + 1 - at);
  return line + "\n" + text;
}

// A missing or refused number falls back to the default, with one exception: TINT=2999 is raised
// to the lowest accepted limit, 3000, although 0 passes as it is.
TEST_F(ConfigRead, EdgeCasesOfSingleKeys) {
  struct Case {
    std::string key, line;
    int32_t Settings::*field;
    int32_t value;
    std::vector<std::string> messages;
  } cases[] = {
      {"SZAST", "szast=500", &Settings::szAst, 500, {}},
      {"SZAST", "SZAST =500", &Settings::szAst, 10000, {"В ini-файле отсутствует параметр szAst!"}},
      {"SZAST", "SZAST=500 // five hundred", &Settings::szAst, 500, {}},
      {"SZAST", "SZAST=1 000", &Settings::szAst, 1000, {}},
      {"SZAST", "SZAST=0", &Settings::szAst, 10000, {"В ini-файле неверен параметр szAst!"}},
      {"SZAST", "SZAST=100001", &Settings::szAst, 10000, {"В ini-файле неверен параметр szAst!"}},
      {"SZAST", "XSZAST=5", &Settings::szAst, 5, {}},
      {"SZHASH", "SZHASH=0", &Settings::szHash, 100, {"В ini-файле неверен параметр szHash!"}},
      {"NWIN", "NWIN=0", &Settings::nWin, 0, {}},
      {"NFIL", "NFIL=41", &Settings::nFil, 20, {"В ini-файле неверен параметр nFil!"}},
      {"TINT", "TINT=2999", &Settings::tInt, 3000, {"В ini-файле неверен параметр tInt!"}},
      {"TINT", "TINT=0", &Settings::tInt, 0, {}},
      {"TINT", "TINT=3000", &Settings::tInt, 3000, {}},
      {"MGC", "MGC=2", &Settings::mgc, 0, {"В ini-файле неверен параметр mGC!"}},
      {"TGC", "TGC=0", &Settings::tgc, 50, {"В ini-файле неверен параметр TGC!"}},
  };
  for (const Case& c : cases) {
    Read r(completeWith(c.key, c.line));
    EXPECT_EQ(r.s.*c.field, c.value) << c.line;
    EXPECT_EQ(r.messages, c.messages) << c.line;
  }
}

TEST_F(ConfigRead, FirstOccurrenceWinsAndCommaEndsAValue) {
  Read r("SZAST=500\nSZAST=700\nCMDLINE=a,b\nNEST=&H10\n" + kComplete);
  EXPECT_EQ(r.s.szAst, 500);
  EXPECT_EQ(u8(r.s.cmdLine), "a");
  EXPECT_EQ(r.s.nest, 16);
  EXPECT_TRUE(r.messages.empty());
}

// A library path is resolved against the home folder and stored in full. A missing library empties
// the field, while a missing editor is reported but its path stays. An empty LIB= counts as a
// missing parameter, not as a missing file.
TEST_F(ConfigRead, LibraryAndEditorMustExist) {
  writeFile("lib.lsp", "(DEFUN F () 1)");
  std::string home = home_.string();
  Read found("LIB=./lib.lsp\nEXTEDITOR=" + home + "/lib.lsp\n" + kComplete);
  EXPECT_EQ(u8(found.s.lib), home + "/lib.lsp");
  EXPECT_TRUE(found.messages.empty());

  Read missing("LIB=./none.lsp\nEXTEDITOR=/no/editor\n" + kComplete);
  EXPECT_EQ(u8(missing.s.lib), "");
  EXPECT_EQ(u8(missing.s.extEditor), "/no/editor");
  EXPECT_EQ(missing.messages, (std::vector<std::string>{
                                  "Файл библиотеки " + home + "/none.lsp не найден!",
                                  "Внешний редактор /no/editor не найден!"}));

  Read empty("LIB=\n" + kComplete);
  EXPECT_EQ(empty.messages, std::vector<std::string>{"В ini-файле отсутствует параметр LIB!"});
}

// Pins the order of the checks. EXTEDITOR, CMDLINE, colours and fonts are absent here too, but
// they are optional and bring no message.
TEST_F(ConfigRead, EveryMissingKeyIsReportedInTableOrder) {
  Read desktop("// nothing but a comment");
  EXPECT_EQ(desktop.messages,
            (std::vector<std::string>{
                "В ini-файле отсутствует параметр szAst!", "В ini-файле отсутствует параметр szOst!",
                "В ini-файле отсутствует параметр szHash!", "В ini-файле отсутствует параметр szLex!",
                "В ini-файле отсутствует параметр szOut!", "В ini-файле отсутствует параметр szSav!",
                "В ini-файле отсутствует параметр LOG!", "В ini-файле отсутствует параметр NEST!",
                "В ini-файле отсутствует параметр LIB!", "В ini-файле отсутствует параметр TGC!",
                "В ini-файле отсутствует параметр MGC!", "В ini-файле отсутствует параметр NWIN!",
                "В ini-файле отсутствует параметр NFIL!", "В ini-файле отсутствует параметр NBLO!",
                "В ini-файле отсутствует параметр NCOM!", "В ini-файле отсутствует параметр NDLG!",
                "В ini-файле отсутствует параметр NSTA!", "В ini-файле отсутствует параметр TINT!"}));
  EXPECT_EQ(desktop.s.tInt, 5000);  // the default, not the fallback
  EXPECT_TRUE(desktop.s.szSav);
}

// SZOUT, SZSAV, LOG and LIB bring no message here, which leaves 14 of the desktop's 18: twelve
// missing and two refused, TGC=0 under the name szGc and TINT=1.
TEST_F(ConfigRead, TheServerReadsFewerKeys) {
  Read server("SZOUT=0\nTGC=0\nLIB=./none.lsp\nTINT=1\n", Server);
  EXPECT_EQ(server.messages,
            (std::vector<std::string>{
                "В ini-файле отсутствует параметр szAst!", "В ini-файле отсутствует параметр szOst!",
                "В ini-файле отсутствует параметр szHash!", "В ini-файле отсутствует параметр szLex!",
                "В ini-файле отсутствует параметр NEST!", "В ini-файле неверен параметр szGc!",
                "В ini-файле отсутствует параметр MGC!", "В ini-файле отсутствует параметр NWIN!",
                "В ini-файле отсутствует параметр NFIL!", "В ini-файле отсутствует параметр NBLO!",
                "В ini-файле отсутствует параметр NCOM!", "В ini-файле отсутствует параметр NDLG!",
                "В ini-файле отсутствует параметр NSTA!", "В ini-файле неверен параметр tInt!"}));
  EXPECT_EQ(u8(server.s.lib), "./none.lsp");  // tested when the library is loaded
  EXPECT_EQ(server.s.szOut, 10);
}

// Font sizes are rounded to whole numbers, so 9.75 becomes 10, and -1 counts as on for a flag.
TEST_F(ConfigRead, ColoursAndFonts) {
  Read r(kComplete + "IBACKCOLOR=&HFF\nOFORECOLOR=255\nIFONTNAME= Mono\nOFONTSIZE=9.75\n"
                     "IFONTBOLD=-1\nOFONTITALIC=&H0\n");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.s.inputStyle.backColor, 255);
  EXPECT_EQ(r.s.outputStyle.foreColor, 255);
  EXPECT_EQ(u8(r.s.inputStyle.fontName), " Mono");
  EXPECT_EQ(r.s.outputStyle.fontSize, 10);
  EXPECT_TRUE(r.s.inputStyle.bold);
  EXPECT_FALSE(r.s.outputStyle.italic);
  EXPECT_EQ(u8(r.s.outputStyle.fontName), "Courier");
  EXPECT_EQ(r.s.outputStyle.backColor, 0xFFFFFF);
}

TEST_F(ConfigRead, AMissingFileGivesDefaultsSilently) {
  Settings s;
  // Moved off its default first, to show that loadConfig resets the settings even when it finds no
  // file.
  s.szAst = 5;
  bool called = false;
  EXPECT_FALSE(loadConfig(home_ / "quillane.ini", Desktop, s, [&](TextView) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(s.szAst, 10000);
}

// Each byte after CMDLINE= is one Cyrillic letter, so six bytes give six letters. The other lines
// end in \n and this one in \r\n; no \r may stay in the value.
TEST_F(ConfigRead, FileInWindows1251WithCrLf) {
  writeFile("quillane.ini", kComplete + "CMDLINE=\xEF\xF0\xE8\xE2\xE5\xF2\r\n");  // "привет"
  Settings s;
  std::vector<std::string> messages;
  EXPECT_TRUE(loadConfig(configFilePath(), Desktop, s, [&](TextView m) { messages.push_back(u8(m)); }));
  EXPECT_EQ(u8(s.cmdLine), "привет");
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigRead, WriterLayoutReadsBack) {
  Settings s;
  s.szAst = 500;
  s.nest = 7;  // neither number nor dots: written as off
  s.cmdLine = u"a b";
  s.outputStyle.fontName = u"DejaVu Sans Mono";
  Text text = configFileText(s, Desktop);
  std::string v = u8(versionNumber());
  EXPECT_EQ(u8(text), "//\n//  Quillane ver " + v +
                          "\n//\nszLex=10000\nszHash=100\nszOst=10000\nszAst=500\nszOut=10\n"
                          "tWait=0\nszSav=1\nLib=\ntGc=50\nmGc=0\nlog=0\nnest=0\nnWin=20\nnFil=20\n"
                          "nBlo=20\nnCom=20\nnSta=300\nnDlg=10\ntInt=5000\nextEditor=\ncmdLine=a b\n"
                          "iBackColor=16777215\noBackColor=16777215\niForeColor=0\noForeColor=0\n"
                          "iFontName=Courier\niFontSize=12\niFontBold=0\niFontItalic=0\n"
                          "oFontName=DejaVu Sans Mono\noFontSize=12\noFontBold=0\noFontItalic=0\n");
  Read back(u8(text));
  // An empty Lib= line reads as missing.
  EXPECT_EQ(back.messages, std::vector<std::string>{"В ini-файле отсутствует параметр LIB!"});
  EXPECT_EQ(back.s.szAst, 500);
  EXPECT_EQ(u8(back.s.cmdLine), "a b");
  EXPECT_EQ(u8(back.s.outputStyle.fontName), "DejaVu Sans Mono");

  // The server's text ends after tInt, without editor, command line, colours or fonts, and szOut
  // is written as 0 although the field holds 50.
  Settings server;
  server.szOut = 50;
  server.lib = u"/srv/lib.lsp";
  std::string serverText = u8(configFileText(server, Server));
  EXPECT_TRUE(serverText.starts_with("//\n//  Quillane Lib ver " + v + "\n"));
  EXPECT_NE(serverText.find("szOut=0\ntWait=0\nszSav=0\nLib=/srv/lib.lsp\n"), std::string::npos);
  EXPECT_TRUE(serverText.ends_with("nDlg=10\ntInt=5000\n"));
}

// Only one older version is kept: after first, second and third the backup holds second, and the
// first write leaves no backup at all.
TEST_F(ConfigRead, WritingKeepsTheOldFileAsBackup) {
  auto ini = home_ / "quillane.ini";
  ASSERT_TRUE(writeConfigFile(ini, u"first\n"));
  EXPECT_FALSE(std::filesystem::exists(home_ / "quillane.bak"));
  ASSERT_TRUE(writeConfigFile(ini, u"second\n"));
  ASSERT_TRUE(writeConfigFile(ini, u"third\n"));
  EXPECT_EQ(readFile("quillane.ini"), "third\n");
  EXPECT_EQ(readFile("quillane.bak"), "second\n");
  for (auto& e : std::filesystem::directory_iterator(home_))
    EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left";
  EXPECT_FALSE(writeConfigFile(home_ / "no" / "quillane.ini", u"x"));
}

}  // namespace
}  // namespace ql
