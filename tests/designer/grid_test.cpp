// The toolbox: the object list, the modes, the grid's rows for every kind
// and the in-place editors that change the selected object.
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "designer/iconpicker.h"
#include "window_fixture.h"

namespace ql::design {

// Drives the toolbox's property grid and its in-place editors, and checks that an edit reaches the
// model, the widget on the surface and the grid's own text alike. placeAndChoose draws a control
// and selects it, so that the grid's rows belong to it. The cell made current in griMain then
// decides which editor opens: txtMain for typed text, cmbMain for a fixed choice, cmdMain for a
// button that leads to a dialog. Lengths are entered in pixels and kept in twips, 15 to a pixel,
// and several properties live in numbered fields of the control's tag.
class GridTest : public WindowFixture {
 protected:
  // A control of the type placed and chosen in the object list.
  Control& placeAndChoose(int type, QPoint from = {20, 20}, QPoint to = {120, 50}) {
    draw(type, from, to);
    Control& c = last();
    // Drawing leaves the new control as the list's current entry while the dialog is what is
    // selected. Choosing an entry that is already current reports no change, so the list has to
    // leave the name before it can be chosen with effect.
    model().selectObject(u"_Dlg_");
    model().selectObject(c.name());
    return c;
  }
};

TEST_F(GridTest, EveryKindShowsItsRows) {
  struct Case {
    int type;
    QStringList rows;
  } cases[] = {
      {Label, {"(Имя)", "Текст", "Шрифт", "Цвет фона", "Цвет текста", "Слева", "Сверху", "Ширина", "Высота",
               "Выравн.", "Видимость"}},
      {ComboBox, {"(Имя)", "Шрифт", "Цвет фона", "Цвет текста", "Слева", "Сверху", "Ширина", "Видимость"}},
      {Button, {"(Имя)", "Надпись", "Шрифт", "Слева", "Сверху", "Ширина", "Высота", "Иконка", "Видимость"}},
      {OptionButton, {"(Имя)", "Надпись", "Шрифт", "Цвет фона", "Цвет текста", "Слева", "Сверху", "Ширина",
                      "Высота", "Значение", "Видимость"}},
  };
  for (const Case& c : cases) {
    // The drawing rectangle is the same for each kind. A ComboBox has no height row because its
    // height follows from its font.
    Control& placed = placeAndChoose(c.type);
    EXPECT_EQ(model().selected, (Selection{c.type, placed.index}));
    EXPECT_EQ(captions(), c.rows) << c.type;
  }
  Control& label = model().controls[0];
  model().selectObject(label.name());
  // The grid shows pixels: the control drawn at x = 20 is stored with left = 300 twips.
  EXPECT_EQ(value("Слева"), QStringLiteral("20"));
  EXPECT_EQ(value("Цвет текста"), QStringLiteral("&H80000012"));
  EXPECT_EQ(value("Видимость"), QStringLiteral("T"));
  // The dialog's own five rows, its size in whole pixels.
  model().selectObject(u"_Dlg_");
  EXPECT_EQ(captions(), (QStringList{"(Имя)", "Заголовок", "Ширина", "Высота", "Цвет фона"}));
  EXPECT_EQ(value("Ширина").toInt(), frame->sampWindow->width());
  // Selecting the dialog takes the resize handles off the surface.
  EXPECT_FALSE(surface()->handle(1)->isVisible());
}

TEST_F(GridTest, TheEditorsOpenOnAKeyOrADoubleClick) {
  placeAndChoose(Label);
  QTableWidget* grid = toolbox()->griMain;
  grid->setCurrentCell(row("Текст"), 1);
  // A printable key opens the editor with that character in place of the old text, and the grid
  // stays disabled while the editor is open.
  QTest::keyClick(grid, Qt::Key_X);
  EXPECT_TRUE(toolbox()->txtMain->isVisible());
  EXPECT_EQ(toolbox()->txtMain->text(), QStringLiteral("x"));
  EXPECT_FALSE(grid->isEnabled());
  // Escape drops the typed text: the grid's cell and the control both keep the old one.
  QTest::keyClick(toolbox()->txtMain, Qt::Key_Escape);
  EXPECT_FALSE(toolbox()->txtMain->isVisible());
  EXPECT_EQ(value("Текст"), QStringLiteral("Метка-1"));
  EXPECT_EQ(last().text, u"Метка-1");
  QPoint cell = grid->visualItemRect(grid->item(row("Текст"), 1)).center();
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(toolbox()->txtMain->text(), QStringLiteral("Метка-1"));
  // A double click, unlike a key, opens the editor on the existing text, with the cursor behind
  // its 7 characters so that typing appends.
  EXPECT_EQ(toolbox()->txtMain->cursorPosition(), 7);
  // The semicolon separates the fields of a tag, and the text editor does not let it through: of
  // ";A;" only the "A" arrives.
  QTest::keyClicks(toolbox()->txtMain, ";A;");
  QTest::keyClick(toolbox()->txtMain, Qt::Key_Return);
  EXPECT_EQ(last().text, u"Метка-1A");
  // The caption column and Esc open nothing.
  grid->setCurrentCell(row("Текст"), 0);
  QTest::keyClick(grid, Qt::Key_X);
  grid->setCurrentCell(row("Текст"), 1);
  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_FALSE(toolbox()->txtMain->isVisible());
  EXPECT_TRUE(grid->isEnabled());
}

TEST_F(GridTest, NumbersChangeTheControlWhereItCanTakeThem) {
  Control& label = placeAndChoose(Label);
  // Text that is no number counts as 0 for the control and its widget, while the cell goes on
  // showing what was typed.
  enter("Слева", "abc");
  EXPECT_EQ(label.left, 0);
  EXPECT_EQ(value("Слева"), QStringLiteral("abc"));
  EXPECT_EQ(surface()->widgetOf(label)->x(), 0);
  // Blanks around the number are ignored and fractions are kept: 40.5 * 15 = 607.5 twips.
  enter("Ширина", " 40.5 ");
  EXPECT_EQ(label.width, 607.5);
  // A negative height is refused, so the drawn 30 pixels remain: 30 * 15 = 450.
  enter("Высота", "-3");
  EXPECT_EQ(label.height, 450);
  enter("Выравн.", "2");
  EXPECT_EQ(label.alignment, 2);
  // 3 is no alignment, so the 2 entered before stays.
  enter("Выравн.", "3");
  EXPECT_EQ(label.alignment, 2);
  Control& check = placeAndChoose(CheckBox, {20, 100}, {120, 130});
  // The value of a check box is held twice, in the control and in field 2 of its tag, and both
  // must change together. 2 is the third, partly checked state.
  enter("Значение", "2");
  EXPECT_EQ(check.value, 2);
  EXPECT_EQ(GetTagField(check.tag, 2), u"2");
  EXPECT_EQ(static_cast<QCheckBox*>(surface()->widgetOf(check))->checkState(), Qt::PartiallyChecked);
}

TEST_F(GridTest, RenamingKeepsNamesDistinct) {
  placeAndChoose(Label);
  Control& second = placeAndChoose(Label, {20, 100}, {120, 130});
  // The first label has this name. The edit is refused with a message, and the cell goes back to
  // the old name.
  enter("(Имя)", "_LBL_1");
  EXPECT_EQ(host.messages, std::vector<Text>{u"Имя _LBL_1 уже используется!"});
  EXPECT_EQ(second.name(), u"_LBL_2");
  EXPECT_EQ(value("(Имя)"), QStringLiteral("_LBL_2"));
  // Names are compared without regard to case and the control's own name is not excepted, so a
  // mere change of case is refused too.
  enter("(Имя)", "_lbl_2");
  EXPECT_EQ(host.messages.back(), u"Имя _lbl_2 уже используется!");
  // A blank name is dropped and the old one stays.
  enter("(Имя)", "   ");
  EXPECT_EQ(second.name(), u"_LBL_2");
  enter("(Имя)", "Ok");
  EXPECT_EQ(second.name(), u"Ok");
  // Renaming sorts the list anew, and "Ok" comes before the names with an underscore. The
  // selection is still Label 2, because it holds the control's number and not its place in the
  // list.
  EXPECT_EQ(model().objects(), (std::vector<Text>{u"Ok", u"_Dlg_", u"_LBL_1"}));
  EXPECT_EQ(model().currentEntry(), Text(u"Ok"));
  EXPECT_EQ(model().selected, (Selection{Label, 2}));
  EXPECT_EQ(model().dlgName, u"_Dlg_");
  model().selectObject(u"_Dlg_");
  // The dialog's name is kept in dlgName, in field 1 of its tag and in the object list. A rename
  // has to change all three.
  enter("(Имя)", "MyDlg");
  EXPECT_EQ(model().dlgName, u"MyDlg");
  EXPECT_EQ(GetTagField(model().dialog.tag, 1), u"MyDlg");
  EXPECT_EQ(model().objects(), (std::vector<Text>{u"MyDlg", u"Ok", u"_LBL_1"}));
}

TEST_F(GridTest, ChoicesAndDialogsApplyToTheSelection) {
  Control& option = placeAndChoose(OptionButton);
  QTableWidget* grid = toolbox()->griMain;
  grid->setCurrentCell(row("Значение"), 1);
  toolbox()->OpenCellEditor(Qt::Key_Return);
  ASSERT_TRUE(toolbox()->cmbMain->isVisible());
  toolbox()->cmbMain->setCurrentIndex(1);
  // setCurrentIndex does not emit activated as a user's pick would, so the choice is applied by a
  // direct call.
  toolbox()->applyChoice();
  EXPECT_EQ(GetTagField(option.tag, 2), u"1");
  EXPECT_NE(option.value, 0);
  toolbox()->OpenCellEditor(Qt::Key_Return);
  toolbox()->cmbMain->setCurrentIndex(0);
  toolbox()->applyChoice();
  EXPECT_EQ(GetTagField(option.tag, 2), u"0");
  EXPECT_TRUE(grid->isEnabled());

  grid->setCurrentCell(row("Цвет текста"), 1);
  toolbox()->OpenCellEditor(Qt::Key_Return);
  EXPECT_TRUE(toolbox()->cmdMain->isVisible());
  // The host's colour has red in the high byte, the model has it in the low one: 0x112233 is
  // stored as 0x332211.
  host.colour = 0x112233;
  QTest::mouseClick(toolbox()->cmdMain, Qt::LeftButton);
  EXPECT_EQ(option.fore, 0x332211);
  EXPECT_EQ(value("Цвет текста"), QStringLiteral("&H332211"));
  EXPECT_FALSE(toolbox()->cmdMain->isVisible());
  host.colour.reset();  // cancelled: nothing changes
  toolbox()->OpenCellEditor(Qt::Key_Return);
  QTest::mouseClick(toolbox()->cmdMain, Qt::LeftButton);
  EXPECT_EQ(option.fore, 0x332211);

  Control& combo = placeAndChoose(ComboBox, {20, 100}, {120, 130});
  grid->setCurrentCell(row("Шрифт"), 1);
  toolbox()->OpenCellEditor(Qt::Key_Return);
  host.font = FontChoice{u"DejaVu Serif", 20, false, true};
  QTest::mouseClick(toolbox()->cmdMain, Qt::LeftButton);
  EXPECT_EQ(combo.font, (Font{u"DejaVu Serif", 20, false, true, false}));
  // The expected height depends on the platform's style, so it is measured on a plain combo box
  // with the same font instead of being written as a number.
  QComboBox standard;
  QFont big(QStringLiteral("DejaVu Serif"));
  big.setPointSizeF(20);
  big.setItalic(true);
  standard.setFont(big);
  EXPECT_EQ(combo.height, standard.sizeHint().height() * 15);
  EXPECT_EQ(surface()->widgetOf(combo)->height(), standard.sizeHint().height());
}

// The font row's dialog left alone (OK pressed on its button): every kind
// keeps its font, upright ones stay upright.
TEST_F(GridTest, TheFontDialogLeftAloneKeepsTheControlsFont) {
  host.realFontDialog = true;
  for (int type : {Label, TextBox, ListBox, ComboBox, Button, CheckBox, OptionButton}) {
    Control& c = placeAndChoose(type, {20, 20}, {140, 60});
    // A copy is needed: c refers to the live control, whose font the dialog may change.
    Font before = c.font;
    toolbox()->griMain->setCurrentCell(row("Шрифт"), 1);
    toolbox()->OpenCellEditor(Qt::Key_Return);
    bool pressed = false;
    QTimer poll;
    // The click that opens the dialog returns only after the dialog has closed, so OK must be
    // pressed from a timer that runs inside the dialog's event loop. It looks every 20 ms until
    // the font dialog is the active modal widget, and then acts once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      if (pressed || !dialog) return;
      pressed = true;
      QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    poll.start(20);
    QTest::mouseClick(toolbox()->cmdMain, Qt::LeftButton);
    // Without this check an unchanged font would prove nothing, since the dialog might not have
    // opened at all.
    ASSERT_TRUE(pressed) << type;
    EXPECT_EQ(c.font, before) << type;
    EXPECT_FALSE(surface()->widgetOf(c)->font().italic()) << type;
  }
}

TEST_F(GridTest, TheIconPickerPagesAndHandsBackItsChoice) {
  Control& button = placeAndChoose(Button);
  // One picker serves the whole program, so its page and its choice outlast each opening. The
  // steps below build on one another.
  IconPicker& picker = IconPicker::instance();
  ASSERT_EQ(picker.PictureCount, 42);
  QTableWidget* grid = toolbox()->griMain;
  auto pick = [&](std::function<void()> inside) {
    grid->setCurrentCell(row("Иконка"), 1);
    toolbox()->OpenCellEditor(Qt::Key_Return);
    // Queued before the click, the callback runs in the event loop that keeps the picker open. It
    // has to close the picker, or the click would not return.
    QTimer::singleShot(0, &picker, inside);
    QTest::mouseClick(toolbox()->cmdMain, Qt::LeftButton);
  };
  pick([&] { picker.Command1->click(); });
  EXPECT_EQ(GetTagField(button.tag, 3), u"1");
  EXPECT_EQ(value("Иконка"), QStringLiteral("1"));
  EXPECT_FALSE(static_cast<QPushButton*>(surface()->widgetOf(button))->icon().isNull());

  // Scrolling also moves the choice to the first picture of the page.
  picker.HScroll1->setValue(5);
  EXPECT_EQ(picker.FirstShown, 5);
  EXPECT_EQ(picker.SelectedPicture, 5);
  // 40 is held at 33, so that the page does not run past the last of the 42 pictures.
  picker.HScroll1->setValue(40);
  EXPECT_EQ(picker.FirstShown, 33);
  EXPECT_EQ(picker.SelectedPicture, 33);
  picker.HScroll1->setValue(20);
  // Image1 counts from 1: the fourth picture of a page that starts at 20 is 20 + 4 - 1 = 23.
  QTest::mouseClick(picker.Image1[4], Qt::LeftButton);
  EXPECT_EQ(picker.SelectedPicture, 23);
  EXPECT_EQ(picker.Shape1->x(), picker.Image1[4]->x() - 1);

  pick([&] { picker.Command3->click(); });  // closed: nothing changes
  EXPECT_EQ(GetTagField(button.tag, 3), u"1");
  EXPECT_EQ(picker.FirstShown, 20);  // the page stays for the next opening
  // The picker still has 23 chosen from before it was closed, so accepting at once hands that
  // over.
  pick([&] { picker.Command1->click(); });
  EXPECT_EQ(GetTagField(button.tag, 3), u"23");

  grid->setCurrentCell(row("Иконка"), 1);
  toolbox()->OpenCellEditor(Qt::Key_Return);
  // Delete on the cell's button clears field 3 of the tag and the icon without opening the picker.
  QTest::keyClick(toolbox()->cmdMain, Qt::Key_Delete);
  EXPECT_EQ(GetTagField(button.tag, 3), u"");
  EXPECT_TRUE(static_cast<QPushButton*>(surface()->widgetOf(button))->icon().isNull());
  EXPECT_EQ(value("Иконка"), QString());
}

}  // namespace ql::design
