// The generated program: its frame for an empty design, the control lines
// with their size forms and colours, and the handler entries.
#include "designer/designer_fixture.h"
#include "designer/program.h"

namespace ql::design {
namespace {

// Checks the Lisp text that dialogProgram writes for a design. Controls are set up directly in the
// model, in twips, and the output is compared character by character, so blanks and empty lines
// matter. body cuts out the part between the dlgCreate line and the closing display section, where
// the control lines come first and the event code after them. Code that cannot be attached as a
// handler is reported through the optional second argument.
class ProgramTest : public DesignFixture {
 protected:
  ProgramTest() { model.dialog.tag = u"D"; }

  // The rectangle is chosen to give whole pixels at 15 twips each: 150, 300, 1500, 450 come out as
  // 10 20 100 30.
  Control& control(int type, TextView name, double size = 8.25) {
    Control& c = place(type, name);
    c.left = 150;
    c.top = 300;
    c.width = 1500;
    c.height = 450;
    c.font.size = size;
    return c;
  }
  // The program's lines between the dialog's creation and its closing lines.
  Text body() {
    Text p = dialogProgram(model);
    size_t from = p.find(u"(dlgCreate");
    from = p.find(u'\n', from) + 1;
    // The search runs from the end because the handler sections open with the same comment lines.
    return p.substr(from, p.rfind(u"\n      //\n      //   Отображение") - from);
  }
};

TEST_F(ProgramTest, EmptyDesignIsTheFrameAlone) {
  EXPECT_EQ(dialogProgram(model),
            u"\n//\n//  Программа отображения диалога D\n//\n\n(prog nil\n\n"
            u"      (try (dlgDestroy 'D) except Nil)\n\n\n"
            u"      (dlgCreate 'D 447 268 \"Form1\" &H8000000F)\n"
            u"\n"
            u"\n      //\n      //   Отображение диалога D\n      //\n\n      (dlgShow 'D)\n)\n");
}

TEST_F(ProgramTest, ControlLines) {
  control(Label, u"_LBL_1").text = u"Метка-1";
  EXPECT_EQ(body(),
            u"\n      (dlgAddControl 'D '_LBL_1 _LABEL 10 20 100 30 '(\"Tahoma\" 8.25 1 0 0) \"Метка-1\" 0 "
            u"&H80000012 &H8000000F)\n\n");

  struct Case {
    int type;
    double size;
    int32_t fore, back;
    const char16_t* tail;  // the line after the font list
  } cases[] = {
      {TextBox, 8.25, 0xFF, 0xFF0000, u" \"\" 0 &HFF0000 &HFF)"},
      {ListBox, 8.5, 0, WindowBack, u" &H0 &H80000005)"},
      {ComboBox, 9.5, 0x123456, 0, u" &H563412 &H0)"},
      {CheckBox, 8.123456, 0, 0, u" \"\" 0 &H0 &H0)"},
      {Button, 8.2, 0xFF, 0xFF, u" \"\")"},
  };
  // Text boxes, list boxes and combo boxes get whole font sizes, with halves going to the even
  // number: 8.5 gives 8 and 9.5 gives 10. Other kinds keep up to four decimals.
  const char16_t* sizes[] = {u" 8 0 0 0)", u" 8 0 0 0)", u" 10 0 0 0)", u" 8.1235 0 0 0)", u" 8.2 0 0 0)"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    model.controls.clear();
    Control& c = control(cases[i].type, u"N", cases[i].size);
    c.font.bold = false;
    // Red and blue change places in the output, so 0x123456 is written as &H563412. A system
    // colour such as WindowBack passes unchanged, and a button's line has no colours.
    c.fore = cases[i].fore;
    c.back = cases[i].back;
    Text b = body();
    Text expected = u"'(\"" + c.font.name + u"\"" + sizes[i] + cases[i].tail + u"\n";
    EXPECT_EQ(b.substr(b.find(u"'(")), expected + u"\n") << i;
  }
}

TEST_F(ProgramTest, DialogColourIsNotExchangedAndQuotesAreDoubled) {
  model.dialog.back = 0xFF;
  model.dialog.caption = u"a \"b\"";
  // Of the three quotes after b, two are the doubled inner quote and the third ends the string.
  EXPECT_NE(dialogProgram(model).find(u"(dlgCreate 'D 447 268 \"a \"\"b\"\"\" &HFF)"), Text::npos);
}

TEST_F(ProgramTest, ButtonPictureOnlyWithAnIcon) {
  control(Button, u"B1");
  Control& b2 = control(Button, u"B2");
  // Field 3 of the tag holds the icon's number. B1 leaves it empty and so gets no picture line.
  SetTagField(b2.tag, u"5", 3);
  Text b = body();
  EXPECT_EQ(b.find(u"(dlgPutPicture 'B1"), Text::npos);
  EXPECT_NE(b.find(u"\"\")\n      (dlgPutPicture 'B2 5)\n"), Text::npos);
}

TEST_F(ProgramTest, EntriesFoldBlankRunsAndNeedADefun) {
  // Lines of blanks count as empty, and only the first line of such a run is kept. The dialog's
  // own code needs no DEFUN.
  model.codes[0] = {u"D", u"(setq A 1)\n\n\n\n  \n(setq B 2)"};
  model.codes[1] = {u"L", u"(defun L_Click  Nil \n   \n\n   (x))"};
  // DEFUN is found even inside "nodefun". The name is then "1)", with no blank behind it, hence
  // the message.
  model.codes[2] = {u"M", u"(setq nodefun 1)"};
  model.codes[3] = {u"N", u"(DEFUN"};
  // Slot 4 has no owner and is passed over silently, whereas an owner with empty code is reported.
  model.codes[5] = {u"K", u""};
  // The blank must stand on the DEFUN line itself; those that indent the next line do not count.
  model.codes[6] = {u"_BUT_1", u"(defun _BUT_1_Click()\n  (x))"};
  std::vector<Text> leftOut;
  dialogProgram(model, &leftOut);
  EXPECT_EQ(leftOut, (std::vector<Text>{
                         u"Обработчик события контрола M не включен в программу: в строке DEFUN за именем процедуры нет пробела.",
                         u"Обработчик события контрола N не включен в программу: после DEFUN нет имени процедуры.",
                         u"Обработчик события контрола K не включен в программу: в коде нет DEFUN.",
                         u"Обработчик события контрола _BUT_1 не включен в программу: в строке DEFUN за именем процедуры нет пробела.",
                     }));
  EXPECT_EQ(body(),
            u"\n      (setq A 1)\n\n      (setq B 2)\n\n"
            u"      (defun L_Click  Nil \n         \n         (x))\n"
            u"\n      //\n      //   Назначение процедуры-события L_Click  контролу L\n      //\n\n"
            u"      (dlgSetEvent 'L 'L_Click )\n\n");
}

}  // namespace
}  // namespace ql::design
