// Design files: the golden designs read and written back byte for byte, the
// field readers, the reader's filters, and the questions and failures.
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "designer/designer_fixture.h"
#include "designer/designfile.h"
#include "designer/program.h"
#include "core/host.h"

namespace ql::design {
namespace {

// Reads in binary, so line ends arrive as stored and can be compared byte for byte. A file that
// cannot be opened gives an empty string, which the round trip test rules out before it compares.
std::string golden(const char* name) {
  std::ifstream in(std::string(DESIGNER_GOLDEN) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class DesignFileTest : public DesignFixture {
 protected:
  // Applies the text without a file or a host, so no question can be asked. Lines without a
  // number, which damagedLine refuses outside a code block, are skipped here.
  void read(const std::string& text) { applyDesignText(model, fromUtf8(text)); }
};

TEST_F(DesignFileTest, GoldenDesignsRoundTripAndGenerate) {
  for (const char* name : {"empty", "every"}) {
    SCOPED_TRACE(name);
    std::string design = golden((std::string(name) + ".dlg").c_str());
    ASSERT_FALSE(design.empty());
    // Both designs go through the same model, so the second also shows that nothing of the first
    // stays behind.
    read(design);
    EXPECT_EQ(toUtf8(designText(model)), design);
    EXPECT_EQ(toUtf8(dialogProgram(model)), golden((std::string(name) + ".lsp").c_str()));
  }
}

TEST_F(DesignFileTest, EveryKindReadsIntoTheModel) {
  read(golden("every.dlg"));
  EXPECT_EQ(model.dlgName, u"DLG1");
  EXPECT_EQ(model.dialog.width, 447 * 15);
  EXPECT_EQ(model.dialog.back, 0xFF);
  ASSERT_EQ(model.controls.size(), 8u);
  const Control& label = model.controls[0];
  // The fields of a Tag are counted from 1: the name is the first, the kind the fifth and T or Nil
  // the sixth.
  EXPECT_EQ(label.tag, u"_LBL_1;;;;1;T;;;;;");
  EXPECT_EQ(label.font, (Font{u"Tahoma", 8.25, true, false, false}));
  EXPECT_EQ(label.fore, ButtonText);
  EXPECT_EQ(model.controls[2].tag, u"_LST_1;;;;3;Nil;;;;;");
  EXPECT_EQ(model.controls[2].fore, 0xFF0000);
  EXPECT_EQ(model.controls[3].text, u"_CMB_1");  // a combo shows its name
  EXPECT_EQ(model.controls[4].tag, u"_BUT_1;;5;;5;T;;;;;");
  EXPECT_EQ(model.controls[5].index, 2);
  EXPECT_EQ(model.controls[6].value, 2);
  EXPECT_EQ(model.controls[6].tag, u"_CHK_1;;;;6;T;;;;;");  // the value stays off the Tag
  EXPECT_EQ(model.controls[7].text, u"say \"hi\"");
  EXPECT_EQ(model.counters[Button], 2);
  EXPECT_EQ(model.codes[3].owner, u"_LST_1");
  EXPECT_EQ(model.codes[4].owner, u"");
  EXPECT_EQ(model.objects().size(), 9u);
  EXPECT_EQ(model.currentEntry(), u"_OPT_1");
  // Each of the 8 controls is reported once, but the mode switch and the row reset come once for
  // the whole design.
  EXPECT_EQ(hooks.loaded, 8);
  EXPECT_EQ(hooks.propertyModes, 1);
  EXPECT_EQ(hooks.rowResets, 1);
}

TEST_F(DesignFileTest, FieldReaders) {
  // Spaces are dropped even between digits, so 1 2 gives 12. Reading stops at the first character
  // that does not fit, so 8,25 gives 8 and 1e2x gives 100. Whole numbers round halves to the even
  // neighbour: -2.5 to -2 and 3.5 to 4.
  struct Number {
    const char16_t* field;
    double value;
    int16_t whole;
  } numbers[] = {
      {u"8.25", 8.25, 8}, {u"8,25", 8, 8},   {u" 1 2 ", 12, 12}, {u"-2.5", -2.5, -2}, {u"3.5", 3.5, 4},
      {u"&H10", 16, 16},  {u"&O17", 15, 15}, {u"1e2x", 100, 100}, {u"abc", 0, 0},    {u"", 0, 0},
  };
  for (const Number& n : numbers) {
    EXPECT_EQ(leadingNumber(n.field), n.value) << toUtf8(n.field);
    EXPECT_EQ(wholeNumber(n.field), n.whole) << toUtf8(n.field);
  }
  // leadingNumber gives 0 both for the field 0 and for abc; hasLeadingNumber is what tells a
  // number from none.
  for (const char16_t* f : {u"0", u"-1", u" +7", u".5", u"&HA", u"&o7"}) EXPECT_TRUE(hasLeadingNumber(f)) << toUtf8(f);
  for (const char16_t* f : {u"", u"  ", u"x1", u"&HG", u"&", u"-"}) EXPECT_FALSE(hasLeadingNumber(f)) << toUtf8(f);

  // &H8000000F has the top bit set and wraps to the same negative number as -2147483633. &HFFFF
  // stays 65535 and does not become a 16-bit -1.
  struct Colour {
    const char16_t* field;
    int32_t value;
  } colours[] = {{u"&H8000000F", int32_t(0x8000000F)}, {u"&HFFFF", 0xFFFF}, {u"&hff", 255},
                 {u"-2147483633", int32_t(0x8000000F)}, {u"16711680", 0xFF0000}, {u"", 0}};
  for (const Colour& c : colours) EXPECT_EQ(colorField(c.field), c.value) << toUtf8(c.field);

  // Only the outer pair of quotes goes. A single quote cannot serve as both ends, and an opening
  // one without its partner stays.
  EXPECT_EQ(UnquoteField(u"\"a\"b\""), u"a\"b");
  EXPECT_EQ(UnquoteField(u"\""), u"\"");
  EXPECT_EQ(UnquoteField(u"\"a"), u"\"a");
}

TEST_F(DesignFileTest, CountersCountRecordsNotNames) {
  read("0 ; D ; 100 ; 100 ; \"c\" ; \n"
       "1 ; _LBL_3 ; 1 ; 1 ; 1 ; 1 ; \"Tahoma\" ; 8 ; 0 ; 0 ; 0 ; \"a\" ; 0 ; 0 ; 0 ; T\n"
       "1 ; _LBL_7 ; 1 ; 1 ; 1 ; 1 ; \"Tahoma\" ; 8 ; 0 ; 0 ; 0 ; \"b\" ; 0 ; 0 ; 0 ; T\n");
  ASSERT_EQ(model.controls.size(), 2u);
  EXPECT_EQ(model.controls[0].name(), u"_LBL_3");
  // The second record gets index 2 although its name says 7, and the counter likewise stands at 2,
  // the number of records read.
  EXPECT_EQ(model.controls[1].index, 2);
  EXPECT_EQ(model.counters[Label], 2);
  EXPECT_EQ(model.dialog.back, ButtonFace);  // an empty colour field keeps the colour
}

// Sizes far beyond any font's still write back as numbers the reader takes:
// fraction sizes (a label) and whole ones (a text box), and in the program.
// An infinite size (1e999) writes a sound file too, though not a number.
TEST_F(DesignFileTest, FontSizesOfAnyMagnitudeWriteBackAsRead) {
  for (const char* size : {"1e45", "-1e84", "1e999", "-0.4"}) {
    SCOPED_TRACE(size);
    read(std::string("0 ; D ; 100 ; 100 ; \"c\" ; \n") +
         "1 ; _LBL_1 ; 1 ; 1 ; 1 ; 1 ; \"Tahoma\" ; " + size + " ; 0 ; 0 ; 0 ; \"a\" ; 0 ; 0 ; 0 ; T\n" +
         "2 ; _TXT_1 ; 1 ; 1 ; 1 ; 1 ; \"Tahoma\" ; " + size + " ; 0 ; 0 ; 0 ; \"b\" ; 0 ; 0 ; 0 ; T\n" +
         "5 ; _BUT_1 ; 1 ; 1 ; 1 ; 1 ; 0 ; \"Tahoma\" ; " + size + " ; 0 ; 0 ; 0 ; \"c\" ; T\n");
    ASSERT_EQ(model.controls.size(), 3u);
    const double label = model.controls[0].font.size, box = model.controls[1].font.size;
    const Text text = designText(model);
    EXPECT_FALSE(damagedLine(text)) << toUtf8(text);
    EXPECT_FALSE(dialogProgram(model).empty());
    applyDesignText(model, text);
    ASSERT_EQ(model.controls.size(), 3u);
    // An infinite size is not written as a number, so there is nothing to compare after the second
    // reading.
    if (!std::isfinite(label)) continue;
    EXPECT_EQ(model.controls[0].font.size, label);
    // A text box writes a whole size: for -0.4 the label keeps -0.4 while the box comes back as 0.
    EXPECT_EQ(model.controls[1].font.size, std::nearbyint(box));
  }
}

TEST_F(DesignFileTest, BlockFilters) {
  model.dlgName = u"Old";
  // Code blocks run from -1 with an owner to -2. Ghost names no control and l differs in case from
  // L, so both blocks are dropped, while the dialog's name matches in another case. Text behind -2
  // does not keep a block open. CR LF, CR and LF each end a line.
  read("0 ; Dlg ; 100 ; 100 ; \"c\" ; &H0\r\n"
       "-1 ; Ghost\r\n(defun Ghost_Click Nil )\r\n-2 ; \r\n"
       "1 ; L ; 1 ; 1 ; 1 ; 1 ; \"T\" ; 8 ; 0 ; 0 ; 0 ; \"a\" ; 0 ; 0 ; 0 ; T\r\n"
       "\r\n"
       "junk\r\n"
       "-1 ; DLG\r\nfirst\r\n-2 ; ends here\r\nnot code\r\n"
       "-1 ; l\r\nwrong case\r\n-2 ; \r\n"
       "-1 ; L\rone\rtwo\r-2 ; \r"
       "-1 ; L\nnever ended\n");
  EXPECT_EQ(model.dlgName, u"Dlg");
  // The entry keeps the owner as the block spells it, DLG, although the dialog is named Dlg.
  EXPECT_EQ(model.codes[0].owner, u"DLG");
  EXPECT_EQ(model.codes[0].code, u"first");
  EXPECT_EQ(model.codes[1].owner, u"L");
  // The last block for L has no -2 and is dropped, so the code of the earlier one stands.
  EXPECT_EQ(model.codes[1].code, u"one\ntwo");
  EXPECT_EQ(model.codes[2].owner, u"");
  // "not code" reads as a record without a number and is skipped.
  EXPECT_EQ(model.objects(), (std::vector<Text>{u"Dlg", u"L"}));
  EXPECT_EQ(hooks.propertyModes, 1);
}

TEST_F(DesignFileTest, ReadingEmptiesTheModelFirst) {
  place(Label, u"_LBL_1");
  model.counters[Button] = 9;
  model.LoadCode(u"_LBL_1", u"1");
  editor.type(u"x");
  model.SaveCode();
  read("0 ; D ; 1 ; 1 ; \"\" ; \n");
  EXPECT_TRUE(model.controls.empty());
  EXPECT_EQ(model.counters, (std::array<int16_t, 8>{}));
  EXPECT_EQ(model.codeOf(u"_LBL_1"), nullptr);
  EXPECT_EQ(model.currentOwner, u"");
  EXPECT_FALSE(model.codeDirty);
  EXPECT_EQ(model.objects(), std::vector<Text>{u"D"});
}

// A scratch folder, removed with everything in it.
struct Scratch {
  std::filesystem::path folder;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-design-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so it needs the string's own writable buffer.
    folder = mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(folder); }
  void writeFile(const char* name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  std::string readFile(const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

class DesignFileIoTest : public DesignFileTest {
 protected:
  Scratch home;
  HeadlessHost host;
  Text path(const char* name) { return fromUtf8((home.folder / name).string()); }
};

TEST_F(DesignFileIoTest, WritesAsksAndReports) {
  read(golden("every.dlg"));
  Text file = path("a.dlg");
  WriteDesignFile(model, host, file);
  EXPECT_EQ(host.messages, std::vector<Text>{u"Диалог сохранен!"});
  EXPECT_EQ(home.readFile("a.dlg"), golden("every.dlg"));

  home.writeFile("a.dlg", "kept");
  host.messages.clear();
  host.script = {u"Нет"};
  WriteDesignFile(model, host, file);
  EXPECT_EQ(home.readFile("a.dlg"), "kept");
  EXPECT_EQ(host.messages, std::vector<Text>{u"Файл: " + file + u" уже существует. Затереть?"});

  host.messages.clear();
  // a.lsp is new and asks nothing, so the one answer serves the second call, which overwrites the
  // file just kept.
  host.script = {u"Да"};
  GenerateDialogProgram(model, host, path("a.lsp"));
  GenerateDialogProgram(model, host, file);
  EXPECT_EQ(home.readFile("a.dlg"), golden("every.lsp"));
  EXPECT_EQ(host.messages.back(), u"Программный код сгенерирован!");

  host.messages.clear();
  Text nowhere = path("missing/b.dlg");
  WriteDesignFile(model, host, nowhere);
  EXPECT_EQ(host.messages, std::vector<Text>{u"Не удалось записать файл " + nowhere});
}

TEST_F(DesignFileIoTest, ReadsAsksAndLeavesTheDesignOnFailure) {
  home.writeFile("every.dlg", golden("every.dlg"));
  home.writeFile("empty.dlg", golden("empty.dlg"));
  ReadDesignFile(model, host, path("every.dlg"));
  ASSERT_EQ(model.controls.size(), 8u);
  EXPECT_TRUE(host.messages.empty());  // no controls yet: no question

  host.script = {u"Нет"};
  ReadDesignFile(model, host, path("empty.dlg"));
  EXPECT_EQ(model.controls.size(), 8u);
  EXPECT_EQ(model.codes[0].owner, u"DLG1");
  EXPECT_EQ(host.messages.back(),
            u"При загрузке существующие элементы управления будут уничтожены. Подтвердите (Да/Нет)");

  Text missing = path("missing.dlg");
  ReadDesignFile(model, host, missing);
  EXPECT_EQ(host.messages.back(), u"Не удалось открыть файл " + missing);
  EXPECT_EQ(model.controls.size(), 8u);

  host.script = {u"Да"};
  ReadDesignFile(model, host, path("empty.dlg"));
  EXPECT_TRUE(model.controls.empty());
  EXPECT_EQ(model.dlgName, u"_Dlg_");
}

TEST(DesignFileCheck, DamagedFilesAreToldFromSoundOnes) {
  const std::string dialog = "0 ; D ; 447 ; 268 ; \"Form1\" ; &H8000000F\r\n";
  // A negative position and a size with a decimal comma do not make a record damaged.
  const std::string label = "1 ; L ; -5 ; 20 ; 0 ; 30 ; \"Tahoma\" ; 8,25 ; 1 ; 0 ; 0 ; \"x\" ; 0 ; 0 ; 0 ; T\r\n";
  struct Case {
    std::string text;
    // The number of the first damaged line, counted from 1, or none for a sound file.
    std::optional<size_t> line;
  } cases[] = {
      {golden("every.dlg"), std::nullopt},
      {golden("empty.dlg"), std::nullopt},
      {"\n" + dialog + label + "\n9 ; X\n-3\n-1 ; L\n\x01 garbage ;\n", std::nullopt},  // an open block ends the file
      {"", 1},
      {label + dialog, 1},
      {"\x89PNG\r\n\x1a\n" + dialog, 1},
      {"0 ; D ; 99999 ; 268 ; \"F\"\n", 1},
      {"0 ; D ; 447\n", 1},
      {"0 ; D ; 447 ; 0 ; \"F\"\n", 1},
      {dialog + "garbage\n", 2},
      {dialog + "1 ; L ; 10 ; 20 ; 100\n", 2},
      {dialog + "5 ; B ; 10 ; 20 ; 100 ; 40000 ; ; \"T\" ; 8 ; 0 ; 0 ; 0 ; \"b\" ; T\n", 2},
      {dialog + "-1 ; D\n(code)\n-2 ; \ngarbage\n", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(damagedLine(fromUtf8(c.text)), c.line) << c.text;
}

TEST_F(DesignFileIoTest, ADamagedFileLeavesTheDesign) {
  read(golden("every.dlg"));
  home.writeFile("bad.dlg", "0 ; D ; 32767\n");
  ReadDesignFile(model, host, path("bad.dlg"));
  EXPECT_EQ(host.messages, std::vector<Text>{u"Файл " + path("bad.dlg") +
                                             u" не является файлом диалога или поврежден (строка 1). Диалог не загружен."});
  EXPECT_EQ(model.controls.size(), 8u);
  EXPECT_EQ(model.dialog.width, 447 * 15);
}

TEST_F(DesignFileIoTest, OldFilesInWindows1251ReadAsText) {
  // These six bytes are not valid UTF-8: C4 opens a two-byte character, but E8 cannot continue it.
  // The text can therefore be told from UTF-8 and read as Windows-1251.
  std::string design = "0 ; D ; 10 ; 10 ; \"\xC4\xE8\xE0\xEB\xEE\xE3\" ; &H0\r\n";  // "Диалог"
  home.writeFile("old.dlg", design);
  ReadDesignFile(model, host, path("old.dlg"));
  EXPECT_EQ(model.dialog.caption, u"Диалог");
}

}  // namespace
}  // namespace ql::design
