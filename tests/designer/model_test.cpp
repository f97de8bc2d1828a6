// The design model: Tag fields, code templates, the event-code table and
// the object list.
#include <gtest/gtest.h>

#include "designer/designer_fixture.h"

namespace ql::design {
namespace {

// Checks the design model without a window: reading and writing tag fields, the handler templates,
// the table of event code and the sorted object list. Code moves in a fixed order: LoadCode makes
// an owner current and fills the editor with its stored code or a template, typing marks the text
// as changed, and SaveCode stores it under the current owner. ShowEventCode does both for the
// entry chosen in the object list, so a name must agree between the control's tag, the list and
// the table.
TEST(TagFieldTest, FieldsReadAndRewrite) {
  struct Case {
    const char16_t* tag;
    int n;
    const char16_t* field;
  } reads[] = {
      {u"", 1, u""},          {u"", 11, u""},        {u"N", 1, u"N"},   {u"N", 2, u""},
      {u"a;b;;d;", 4, u"d"}, {u"1;2;3;4;5;6;7;8;9;10;11;12", 11, u"11"}, {u"a;b", 12, u""},
  };
  // Fields count from 1. One that is empty or lies past the end reads as empty, and a tag without
  // a semicolon is all field 1.
  for (const Case& c : reads) EXPECT_EQ(GetTagField(c.tag, c.n), c.field) << toUtf8(c.tag) << " " << c.n;

  struct Write {
    const char16_t* tag;
    const char16_t* value;
    int n;
    const char16_t* result;
  } writes[] = {
      {u"", u"N", 1, u"N;;;;;;;;;;"},
      {u"N", u"T", 6, u"N;;;;;T;;;;;"},
      {u"_LBL_1;;;;1;T;;;;;", u"Nil", 6, u"_LBL_1;;;;1;Nil;;;;;"},
      {u"1;2;3;4;5;6;7;8;9;10;11;12", u"x", 2, u"1;x;3;4;5;6;7;8;9;10;"},
  };
  // A write rebuilds the tag as ten fields, each closed by a semicolon. Missing fields come out
  // empty, and whatever stood from field 11 on is dropped, as the last case shows.
  for (const Write& w : writes) {
    Text tag = w.tag;
    SetTagField(tag, w.value, w.n);
    EXPECT_EQ(tag, w.result) << toUtf8(w.tag);
  }
}

TEST(CodeTemplateTest, LinesByType) {
  EXPECT_EQ(EventCodeTemplate(u"_BUT_2", u"5"),
            u"//\n// Обработчик события CLICK для кнопки _BUT_2\n//\n\n(defun _BUT_2_Click  Nil \n\n\n\n)");
  EXPECT_EQ(EventCodeTemplate(u"_TXT_1", u"2"),
            u"//\n// Обработчик события KEYPRESSED для области ввода _TXT_1\n//\n\n"
            u"(defun _TXT_1_KeyPress  (KeyAscii) \n\n\n\n)");
  // Type 0 is the dialog itself, whose code is a Prog block run while loading and not a named
  // handler.
  EXPECT_EQ(EventCodeTemplate(u"D", u"0"), u"//\n// Пролог загрузки диалога D\n//\n\n(Prog () \n\n\n\n)");
  EXPECT_EQ(EventCodeTemplate(u"X", u"8"), u"");
}

class CodeTableTest : public DesignFixture {};

TEST_F(CodeTableTest, SavedCodeIsFoundInAnyCase) {
  model.LoadCode(u"_lbl_1", u"1");
  editor.type(u"(defun F ())");
  model.SaveCode();
  ASSERT_NE(model.codeOf(u"_LBL_1"), nullptr);
  // The entry keeps the owner's spelling from the time it was saved, although the search ignores
  // case.
  EXPECT_EQ(model.codeOf(u"_LBL_1")->owner, u"_lbl_1");
  model.LoadCode(u"_LBL_1", u"1");
  EXPECT_EQ(editor.value, u"(defun F ())");
  EXPECT_TRUE(model.codeDirty);  // the editor's notification, as with any change
}

TEST_F(CodeTableTest, TemplateOnlyLookedAtLeavesNoEntry) {
  model.LoadCode(u"_BUT_1", u"5");
  EXPECT_EQ(editor.value, EventCodeTemplate(u"_BUT_1", u"5"));
  // Filling the editor with a template does not count as a change, so the SaveCode that follows
  // has nothing to store.
  EXPECT_FALSE(model.codeDirty);
  model.SaveCode();
  EXPECT_EQ(model.codeOf(u"_BUT_1"), nullptr);
  // An unknown type makes the owner current and keeps the text.
  model.LoadCode(u"_X_", u"9");
  EXPECT_EQ(model.currentOwner, u"_X_");
  EXPECT_EQ(editor.value, EventCodeTemplate(u"_BUT_1", u"5"));
}

TEST_F(CodeTableTest, HundredOwnersFillTheTable) {
  // The table holds 100 owners. The 101st is left out without an error, while the others stay as
  // they were.
  for (int i = 1; i <= 101; ++i) {
    model.LoadCode(u"O" + decimal(i), u"1");
    editor.type(u"code " + decimal(i));
    model.SaveCode();
  }
  EXPECT_EQ(model.codes[99].owner, u"O100");
  EXPECT_EQ(model.codeOf(u"O101"), nullptr);
  // A known owner still takes new text.
  model.LoadCode(u"O7", u"1");
  editor.type(u"new");
  model.SaveCode();
  EXPECT_EQ(model.codeOf(u"o7")->code, u"new");
}

TEST_F(CodeTableTest, ShowEventCodeFollowsTheObjectList) {
  // ShowEventCode has to see that the chosen entry is the dialog, to which type 0 belongs, so
  // dlgName must equal the text in the list.
  model.dlgName = u"_Dlg_";
  place(Label, u"_LBL_1");
  place(TextBox, u"_TXT_1");
  model.addObject(u"_Dlg_");
  model.selectObject(u"_TXT_1");
  model.ShowEventCode();
  EXPECT_EQ(model.currentOwner, u"_TXT_1");
  EXPECT_EQ(editor.value, EventCodeTemplate(u"_TXT_1", u"2"));
  editor.type(u"typed");
  model.selectObject(u"_Dlg_");
  model.ShowEventCode();  // stores the text typed for the text box first
  EXPECT_EQ(model.codeOf(u"_TXT_1")->code, u"typed");
  EXPECT_EQ(model.currentOwner, u"_Dlg_");
  EXPECT_EQ(editor.value, EventCodeTemplate(u"_Dlg_", u"0"));
}

TEST_F(CodeTableTest, RenamedControlKeepsOldCodeAndGetsATemplate) {
  Control& c = place(Button, u"_BUT_1");
  model.selectObject(u"_BUT_1");
  model.ShowEventCode();
  editor.type(u"(defun _BUT_1_Click  Nil )");
  // A rename by hand: field 1 of the tag is the control's name, and the list entry has to be
  // exchanged along with it. The code table is keyed by the owner's name and is not touched.
  SetTagField(c.tag, u"OK", 1);
  model.removeObject(u"_BUT_1");
  model.addObject(u"OK");
  model.selectObject(u"OK");
  model.ShowEventCode();
  EXPECT_EQ(model.codeOf(u"_BUT_1")->code, u"(defun _BUT_1_Click  Nil )");
  EXPECT_EQ(editor.value, EventCodeTemplate(u"OK", u"5"));
}

TEST_F(CodeTableTest, ObjectListSortsAndReportsChanges) {
  for (const char16_t* name : {u"_TXT_1", u"_Dlg_", u"_lbl_2", u"_LBL_1"}) model.addObject(name);
  // The order ignores case. Sorted by character codes, _lbl_2 would come after _TXT_1.
  EXPECT_EQ(model.objects(), (std::vector<Text>{u"_Dlg_", u"_LBL_1", u"_lbl_2", u"_TXT_1"}));
  EXPECT_TRUE(model.selectObject(u"_lbl_2"));
  EXPECT_TRUE(model.selectObject(u"_lbl_2"));
  EXPECT_FALSE(model.selectObject(u"_LBL_2"));  // an exact text only
  // Choosing the current entry again succeeds but reports nothing, and a failed choice reports
  // nothing either.
  EXPECT_EQ(hooks.entryChanges, 1);
  model.addObject(u"_A_");  // the current entry stays the same text
  EXPECT_EQ(model.currentEntry(), u"_lbl_2");
}

TEST_F(CodeTableTest, CountersNumberElementsUntilTheirLimit) {
  EXPECT_EQ(model.loadControl(Label)->index, 1);
  EXPECT_EQ(model.loadControl(Label)->index, 2);
  EXPECT_EQ(model.loadControl(ComboBox)->font, comboFont());
  EXPECT_EQ(model.loadControl(Dialog), nullptr);
  // 32767 is the last number a kind can reach. The next load returns null and adds no control, so
  // two labels and a combo box remain.
  model.counters[Button] = 32767;
  EXPECT_EQ(model.loadControl(Button), nullptr);
  EXPECT_EQ(model.controls.size(), 3u);
}

}  // namespace
}  // namespace ql::design
