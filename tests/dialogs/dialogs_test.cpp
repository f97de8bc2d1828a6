// Dialog forms and their controls as the widgets show them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>

#include "dialogs/dialog_fixture.h"
#include "gui/units.h"
#include "startup/reset.h"

namespace ql {
namespace {

using Dialogs_ = DialogTest;

// DLGCREATE reads the colour with blue in its high byte, so &HFF0000 comes out blue here, while
// DLGADDCONTROL and SPROPL read the same digits as red.
TEST_F(Dialogs_, FormTakesSizeTitleAndWindowSystemColour) {
  ASSERT_EQ(run("(DLGCREATE 'D 300 200 \"Окно\" &HFF0000)"), "D");
  DialogForm* f = form(u"D");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Окно"));
  EXPECT_EQ(f->outerSize(), QSize(300, 200));
  // Blue in the high byte: the value as it stands.
  EXPECT_EQ(f->palette().color(QPalette::Window), QColor(0, 0, 255));
  // The title bar offers no button to close or resize the form, and a close request that arrives
  // by another way, like close() below, is refused. Hiding is left to the program.
  EXPECT_FALSE(f->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowMaximizeButtonHint));
  f->show();
  f->close();
  EXPECT_TRUE(f->isVisible());  // the user cannot close it
  f->hide();
}

// X sits on E but takes the first control slot, so L1 gets slot 2 and L2 slot 3, which is what its
// Tag shows. The object name counts differently: L2 is Label1_2, the second label on D.
TEST_F(Dialogs_, ControlsAreNamedByFamilyAndTaggedWithTheirSlot) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGCREATE 'E 300 200 \"T\")");
  ASSERT_EQ(run("(DLGADDCONTROL 'E 'X 5 1 1 50 20 NIL \"x\" 0)"), "X");
  ASSERT_EQ(run("(DLGADDCONTROL 'D 'L1 1 10 10 100 20 NIL \"a\" 0)"), "L1");
  ASSERT_EQ(run("(DLGADDCONTROL 'D 'L2 1 10 40 100 20 NIL \"b\" 0)"), "L2");
  QWidget* second = form(u"D")->findChild<QWidget*>("Label1_2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, widget(u"L2"));
  EXPECT_EQ(second->property("Tag").toString(), QStringLiteral("3"));
  EXPECT_EQ(second->geometry(), QRect(10, 40, 100, 20));
  EXPECT_EQ(widgetAs<QLabel>(u"L1")->text(), QStringLiteral("a"));
}

// After the alignment come text colour, back colour, value, visibility and picture number; a
// shorter call leaves the later ones out. The property list alternates names and values, so
// element 12 is the height and 20 the text. A check box has its value at 24. A label, text box or
// button has no VALUE pair, so there 24 is the visibility and 26 a button's picture.
TEST_F(Dialogs_, ColoursFontsAndValuesOfNewControls) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGADDCONTROL 'D 'L 1 0 0 50 20 NIL \"x\" 0 NIL &HFF0000)");
  EXPECT_EQ(widget(u"L")->palette().color(QPalette::Window), QColor(255, 0, 0));
  // Colours may also come as strings. A number with the top bit set is turned into a real colour
  // by qtColor for the palette, yet backColor still gives back the number itself.
  run("(DLGADDCONTROL 'D 'S 1 0 0 50 20 NIL \"x\" 0 \"&H800000\" \"&H8000000F\")");
  EXPECT_EQ(widget(u"S")->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
  EXPECT_EQ(widget(u"S")->palette().color(QPalette::Window), qtColor(int32_t(0x8000000F)));
  EXPECT_EQ(backColor(widget(u"S")), int32_t(0x8000000F));
  // A colour given in the decimal form a list records is the same system colour.
  run("(DLGADDCONTROL 'D 'S2 1 0 0 50 20 NIL \"x\" 0 NIL -2147483633)");
  // -2147483633 is -2147483648 + 15, the bits of 8000000F read as a signed number.
  EXPECT_EQ(backColor(widget(u"S2")), int32_t(0x8000000F));

  // The font list holds name, size, bold, italic and underline. 1 turns bold on and 0 leaves
  // italic off; the T in the last place does not turn underline on.
  run("(DLGADDCONTROL 'D 'K 6 0 0 50 20 '(\"x\" 10 1 0 T) \"c\" 0 NIL NIL 2)");
  auto* check = widgetAs<QCheckBox>(u"K");
  EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(check->font().bold());
  EXPECT_FALSE(check->font().italic());
  EXPECT_FALSE(check->font().underline());
  EXPECT_EQ(check->font().pointSizeF(), 10.0);
  EXPECT_EQ(plistAt(u"K", 24), "2");
  // The user toggles between clear and checked only.
  check->click();
  EXPECT_EQ(check->checkState(), Qt::Checked);
  check->click();
  EXPECT_EQ(check->checkState(), Qt::Unchecked);

  // A combo box takes the height its style wants, whatever was asked for, but its list still
  // records the 300 given.
  run("(DLGADDCONTROL 'D 'C 4 0 0 80 300 NIL)");
  EXPECT_EQ(widget(u"C")->height(), widget(u"C")->sizeHint().height());
  EXPECT_EQ(plistAt(u"C", 12), "300");

  run("(DLGADDCONTROL 'D 'B 5 0 0 80 40 NIL \"b\" 0 NIL NIL 0 T 3)");
  EXPECT_FALSE(widgetAs<QPushButton>(u"B")->icon().isNull());
  EXPECT_EQ(plistAt(u"B", 26), "3");
  // The picture number is kept in the control's slot as well as in the list, and the two must
  // agree.
  EXPECT_EQ(dialogsOf(m).controls[controlSlotOf(m, atom(u"B"))].icon, 3);

  run("(DLGADDCONTROL 'D 'H 2 0 0 80 40 NIL \"t\" 0 NIL NIL 0 NIL)");
  EXPECT_TRUE(widget(u"H")->isHidden());
  EXPECT_EQ(plistAt(u"H", 24), "NIL");
  // Sizes below a pixel become one.
  run("(DLGADDCONTROL 'D 'Z 1 0 0 0 -5 NIL \"z\" 0)");
  EXPECT_EQ(widget(u"Z")->size(), QSize(1, 1));
}

// A colour is RRGGBB whatever its number of digits, as the control shows it
// on the screen: given to DLGADDCONTROL and through SPROPL alike.
TEST_F(Dialogs_, ColoursAreRedGreenBlueInEveryForm) {
  struct Case {
    const char* text;
    QColor shown;
  };
  // Short forms are padded with zeros on the left: &HFF00 is 00FF00, green, and so is 65280 in
  // decimal. &HFFFF counts as 65535 and not as -1. In &H1FF0000 the bits above the lower 24 are
  // dropped, which leaves red.
  const Case cases[] = {
      {"&H00FF00", QColor(0, 255, 0)},   {"&H008000", QColor(0, 128, 0)}, {"&H00FFFF", QColor(0, 255, 255)},
      {"&HFF00", QColor(0, 255, 0)},     {"&HFF", QColor(0, 0, 255)},     {"65280", QColor(0, 255, 0)},
      {"&H1FF0000", QColor(255, 0, 0)},  {"&HFFFF", QColor(0, 255, 255)},
  };
  // Grabbing paints the widget even while its form is hidden. The point two pixels in from the
  // bottom right corner lies clear of the short text at the left, so it shows the back colour.
  auto pixel = [](QWidget* w) { return w->grab().toImage().pixelColor(w->width() - 2, w->height() - 2); };
  for (const Case& c : cases) {
    run("(DLGCREATE 'D 300 200 \"T\")");
    ASSERT_EQ(run(std::string("(DLGADDCONTROL 'D 'L 1 0 0 50 20 NIL \"x\" 0 NIL ") + c.text + ")"), "L");
    EXPECT_EQ(pixel(widget(u"L")), c.shown) << c.text;
    run("(DLGADDCONTROL 'D 'K 6 0 0 50 20 NIL \"k\" 0)");
    run(std::string("(SPROPL 'K '(CONTROL OWNER D Type 6 Left 0 Top 0 Width 50 Height 20 Font NIL ForeColor ") +
        c.text + " BackColor " + c.text + " TEXT k ALIGN 0 VALUE 0 VISIBLE T))");
    EXPECT_EQ(pixel(widget(u"K")), c.shown) << "SPROPL " << c.text;
    EXPECT_EQ(widget(u"K")->palette().color(QPalette::WindowText), c.shown) << "SPROPL " << c.text;
    // The next colour starts with a new D, so nothing seen then can come from this one.
    run("(DLGDESTROY 'D)");
  }
}

TEST_F(Dialogs_, OptionButtonsFormOneGroupPerForm) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGCREATE 'E 300 200 \"T\")");
  run("(DLGADDCONTROL 'D 'O1 7 0 0 50 20 NIL \"1\" 0 NIL NIL 1)");
  run("(DLGADDCONTROL 'E 'O3 7 0 0 50 20 NIL \"3\" 0 NIL NIL 1)");
  EXPECT_EQ(plistAt(u"O1", 24), "-1");
  // Any fraction other than zero counts as checked, not just 1. Checking O2 clears O1 on the same
  // form and leaves O3 on the other form alone.
  run("(DLGADDCONTROL 'D 'O2 7 0 40 50 20 NIL \"2\" 0 NIL NIL 0.5)");
  EXPECT_FALSE(widgetAs<QRadioButton>(u"O1")->isChecked());
  EXPECT_TRUE(widgetAs<QRadioButton>(u"O2")->isChecked());
  EXPECT_TRUE(widgetAs<QRadioButton>(u"O3")->isChecked());
  // The builtin answers 1 for a checked option button, while the property list records -1.
  EXPECT_EQ(run("(DLGGETCHKOPT 'O2)"), "1");
}

TEST_F(Dialogs_, ListClicksToggleItemsAndTheProgramMovesTheCurrentOne) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGADDCONTROL 'D 'C 3 0 0 100 100 NIL)");
  run("(DLGPUTLIST 'C '(A B C))");
  auto* list = widgetAs<QListWidget>(u"C");
  form(u"D")->show();
  // Row 1 is clicked twice and ends up unselected, which leaves rows 0 and 2, items 1 and 3
  // counted from one. It was still the last row clicked, so B is the current item.
  for (int row : {0, 2, 1, 1}) {
    QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
  EXPECT_EQ(run("(DLGGETLIST 'C 1)"), "(1 3)");
  EXPECT_EQ(run("(DLGGETLIST 'C -1)"), "(\"A\" \"C\")");
  EXPECT_EQ(run("(DLGGETLIST 'C 0)"), "(\"B\")");
  // The answer is the number of items in the list, not the item chosen; 0 below takes the current
  // item away and answers 3 as well.
  EXPECT_EQ(run("(DLGSELITEM 'C 1)"), "3");
  EXPECT_EQ(run("(DLGGETLIST 'C 0)"), "(\"A\")");
  EXPECT_EQ(run("(DLGGETLIST 'C 1)"), "(1 3)");  // the selection stays
  EXPECT_EQ(run("(DLGSELITEM 'C 0)"), "3");
  EXPECT_EQ(run("(DLGGETLIST 'C 0)"), "NIL");
  form(u"D")->hide();
}

TEST_F(Dialogs_, ComboShowsItsFirstItemAfterItsItemsChange) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGADDCONTROL 'D 'C 4 0 0 100 20 NIL)");
  auto* combo = widgetAs<QComboBox>(u"C");
  EXPECT_EQ(run("(DLGGETLIST 'C 0)"), "(\"\")");
  run("(DLGPUTLIST 'C '(A B C))");
  EXPECT_EQ(combo->currentIndex(), 0);
  // The third item is made current first, so that the return to A after the addition can be seen.
  run("(DLGSELITEM 'C 3)");
  EXPECT_EQ(run("(DLGADDITEM 'C \"d\")"), "C");
  EXPECT_EQ(combo->currentText(), QStringLiteral("A"));
  EXPECT_EQ(plistAt(u"C", 20), "(\"A\" \"B\" \"C\" \"d\")");
  // Items are compared by case: "a" does not match A, so nothing is deleted and the answer is NIL.
  EXPECT_EQ(run("(DLGDELITEM 'C \"a\")"), "NIL");
  EXPECT_EQ(run("(DLGDELITEM 'C \"\")"), "C");
  EXPECT_EQ(run("(DLGGETLIST 'C 1)"), "(\"B\")");
  EXPECT_EQ(run("(DLGCLEARLIST 'C)"), "NIL");
  EXPECT_EQ(combo->count(), 0);
  EXPECT_EQ(plistAt(u"C", 20), "NIL");
  EXPECT_EQ(run("(DLGDELITEM 'C \"\")"), "error: dlgDelItem: несуществующий номер элемента");
}

TEST_F(Dialogs_, PutListOfNoProperListStops) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGADDCONTROL 'D 'C 3 0 0 100 100 NIL)");
  run("(DLGPUTLIST 'C '(A B))");
  EXPECT_EQ(run("(DLGPUTLIST 'C NIL)"), "T");
  EXPECT_EQ(widgetAs<QListWidget>(u"C")->count(), 0);
  EXPECT_EQ(plistAt(u"C", 20), "NIL");
  EXPECT_EQ(run("(DLGPUTLIST 'C 'X)"), "T");
  // The items before the dot are taken and the tail C is dropped.
  EXPECT_EQ(run("(DLGPUTLIST 'C '(A B . C))"), "T");
  EXPECT_EQ(run("(DLGGETLIST 'C 2)"), "(\"A\" \"B\")");
  run("(SETQ R (LIST 1 2))");
  // The second cell now points back to the first, so R runs 1 2 1 2 without end. DLGPUTLIST has to
  // notice the return and stop after one round, or the call would hang.
  run("(RPLACD (CDR R) R)");
  EXPECT_EQ(run("(DLGPUTLIST 'C R)"), "T");
  EXPECT_EQ(run("(DLGGETLIST 'C 2)"), "(\"1\" \"2\")");
  EXPECT_EQ(run("(DLGSELITEM 'C -1)"), "error: dlgSelItem: номер элемента выходит за пределы списка");
}

// The form is not shown, so isVisible would be false in both states; isHidden tells the control's
// own setting. The builtin flips that setting and answers with the new one.
TEST_F(Dialogs_, VisibilityIsTheControlsOwnWhileTheFormIsHidden) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGADDCONTROL 'D 'L 1 0 0 50 20 NIL \"x\" 0)");
  EXPECT_EQ(run("(DLGCNTHIDESHOW 'L)"), "NIL");
  EXPECT_TRUE(widget(u"L")->isHidden());
  EXPECT_EQ(run("(DLGCNTHIDESHOW 'L)"), "T");
  EXPECT_FALSE(widget(u"L")->isHidden());
  EXPECT_EQ(plistAt(u"L", 24), "T");
}

TEST(ControlIcons, FortyTwoPicturesOf32Pixels) {
  const auto& icons = controlIcons();
  ASSERT_EQ(icons.size(), 42u);
  for (const QPixmap& icon : icons) EXPECT_EQ(icon.size(), QSize(32, 32));
}

// NDLG=1 leaves room for one dialog and, as the test shows, for one control.
class FullTables : public DialogTest {
  std::string ini() const override { return "MGC=1\nNDLG=1\n"; }
};

TEST_F(FullTables, RefusedBeforeAnythingIsRegistered) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  EXPECT_EQ(run("(DLGCREATE 'E 300 200 \"T\")"),
            "error: dlgCreate: нет свободного слота в таблице диалогов");
  // A class of 0 means the atom was not marked as a dialog before the table was found full, so the
  // name stays free for the later attempt.
  EXPECT_EQ(atom(u"E")->cls, 0u);
  run("(DLGADDCONTROL 'D 'A 1 0 0 50 20 NIL \"x\" 0)");
  EXPECT_EQ(run("(DLGADDCONTROL 'D 'B 1 0 0 50 20 NIL \"x\" 0)"),
            "error: dlgAddControl: нет свободного слота в таблице контролов");
  EXPECT_EQ(atom(u"B")->cls, 0u);
  // Destroying D frees its own slot and that of its control A, so both refused calls now succeed.
  run("(DLGDESTROY 'D)");
  EXPECT_EQ(run("(DLGCREATE 'E 300 200 \"T\")"), "E");
  EXPECT_EQ(run("(DLGADDCONTROL 'E 'B 1 0 0 50 20 NIL \"x\" 0)"), "B");
}

class Journal : public DialogTest {
  std::string ini() const override { return "MGC=1\nLOG=1\n"; }
};

TEST_F(Journal, RestartClosesEveryDialog) {
  run("(DLGCREATE 'D 300 200 \"T\")");
  run("(DLGADDCONTROL 'D 'L 1 0 0 50 20 NIL \"x\" 0)");
  // The restart may delete the form or just hide it and delete it later. A QPointer turns null on
  // deletion, so both outcomes can be tested without touching a dead object.
  QPointer<DialogForm> f = form(u"D");
  RestartMachine(m);
  EXPECT_TRUE(f.isNull() || !f->isVisible());
  EXPECT_EQ(dialogsOf(m).controlNamed(u"L"), 0);  // the control table is emptied too
  std::ifstream in(home_ / "quillane.log");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(" !!! Уничтожен диалог D >>>"), std::string::npos) << text;
  // The name D can be used again, and element 10 of a dialog's list, its DLGHANDLE, shows that
  // slot 1 was free.
  EXPECT_EQ(run("(DLGCREATE 'D 300 200 \"T\")"), "D");
  EXPECT_EQ(plistAt(u"D", 10), "1");
}

}  // namespace
}  // namespace ql
