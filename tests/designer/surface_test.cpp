// The frame and the design surface: opening and closing, placing controls
// with a band, selecting, moving, handle drags and Delete, driven through
// the pointer as the user drives them.
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QToolButton>

#include "designer/geometry.h"
#include "window_fixture.h"

namespace ql::design {

using SurfaceTest = WindowFixture;

// Plays the user's pointer and keys on the design surface and checks the model, the object list,
// the grid and the widgets after each step. A band drawn with a tool adds a control, a press
// selects one, a drag moves it or pulls a handle, and Delete removes it. Positions are pixels on
// the surface and twips in the model, 15 to a pixel. The tests without the fixture check the bare
// arithmetic behind bands, drops and handles.
TEST_F(SurfaceTest, OpeningShowsTheDialogAndTheCommandsAsDesigned) {
  EXPECT_EQ(model().objects(), std::vector<Text>{u"_Dlg_"});
  EXPECT_EQ(model().currentEntry(), Text(u"_Dlg_"));
  EXPECT_EQ(toolbox()->griMain->rowCount(), 5);
  EXPECT_EQ(GetTagField(model().dialog.tag, 1), u"_Dlg_");
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Конструктор диалогов"));
  EXPECT_TRUE(frame->flgBeg);
  EXPECT_TRUE(frame->sampWindow->isVisible());
  EXPECT_FALSE(frame->codeWindow->isVisible());
  QStringList menus;
  for (QAction* a : {frame->mnuOpen, frame->mnuSave, frame->mnuCut, frame->mnuCopy, frame->mnuPaste,
                     frame->mnuInsert, frame->mnuGenerate, frame->mnuExit})
    menus << a->text() + (a->isEnabled() ? "+" : "-");
  EXPECT_EQ(menus, (QStringList{"Открыть+", "Сохранить+", "Вырезать-", "Скопировать-", "Вставить-",
                                "Шаблон+", "Сгенерировать+", "Закрыть+"}));
  QStringList buttons;
  // Buttons is used from index 1. The template button is off here although the menu command for it
  // is on.
  for (int n = 1; n <= 8; ++n) buttons << frame->Buttons[size_t(n)]->toolTip() + (frame->Buttons[size_t(n)]->isEnabled() ? "+" : "-");
  EXPECT_EQ(buttons, (QStringList{"Загрузить диалог+", "Сохранить диалог+", "Вырезать-",
                                  "Копировать в буфер обмена-", "Вставить из буфера обмена-",
                                  "Вставить шаблон-", "Сгенерировать Лисп-код+", "Закрыть и вернуться+"}));
  // The surface stands centred right of the toolbox, a tenth off every side.
  QRect client = frame->area->viewport()->rect();
  int tw = frame->toolWindow->width();
  // The left edge is the toolbox's width plus a tenth of what remains beside it. The tolerance
  // allows for rounding to whole pixels.
  EXPECT_NEAR(frame->sampWindow->x(), tw + 0.1 * (client.width() - tw), 1.5);
  EXPECT_NEAR(frame->sampWindow->height(), 0.8 * client.height(), 1.5);
  EXPECT_EQ(frame->toolWindow->height(), client.height());
  QCloseEvent close;
  // A close event from outside is refused; the next test leaves the designer through Close
  // instead.
  QCoreApplication::sendEvent(frame, &close);
  EXPECT_FALSE(close.isAccepted());
}

TEST_F(SurfaceTest, TheDesignerCommandHidesTheMainWindowAndCloseShowsIt) {
  QWidget main;
  main.show();
  // A name left over from earlier, which opening must replace with the default.
  designerState().model.dlgName = u"OLD";
  DesignerFrame* opened = openDesigner(host, &main, {});
  EXPECT_FALSE(main.isVisible());
  EXPECT_TRUE(opened->isVisible());
  EXPECT_EQ(designerState().model.dlgName, u"_Dlg_");
  // The counters and the save folder belong to the session and survive a closing, whereas the
  // controls and the object list start afresh.
  designerState().model.counters[Label] = 4;
  designerState().SaveFolder = u"/tmp";
  QPointer<DesignerFrame> closing(opened);
  opened->Close();
  EXPECT_TRUE(main.isVisible());
  // The closed frame is deleted by a deferred event. No event loop runs here, so the event has to
  // be delivered by hand before the pointer can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
  DesignerFrame* again = openDesigner(host, &main, {});
  EXPECT_EQ(designerState().model.counters[Label], 4);
  EXPECT_EQ(designerState().SaveFolder, u"/tmp");
  EXPECT_TRUE(designerState().model.controls.empty());
  EXPECT_EQ(designerState().model.objects(), std::vector<Text>{u"_Dlg_"});
  again->Close();
  // The second frame has to go the same way while main still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SurfaceTest, ABandPlacesANamedListedControl) {
  draw(Label, {20, 20}, {120, 50});
  ASSERT_EQ(model().controls.size(), 1u);
  Control& c = last();
  // 20 pixels are 300 twips, and the band of 100 x 30 pixels becomes 1500 x 450.
  EXPECT_EQ((Rect{c.left, c.top, c.width, c.height}), (Rect{300, 300, 1500, 450}));
  EXPECT_EQ(c.text, u"Метка-1");
  EXPECT_EQ(c.name(), u"_LBL_1");
  EXPECT_EQ(GetTagField(c.tag, 5), u"1");
  EXPECT_EQ(GetTagField(c.tag, 6), u"T");
  EXPECT_EQ(model().currentEntry(), Text(u"_LBL_1"));
  EXPECT_EQ(toolbox()->cmbCntList->currentText(), QStringLiteral("_LBL_1"));
  EXPECT_EQ(surface()->widgetOf(c)->geometry(), QRect(20, 20, 100, 30));
  // The surface's click follows: the dialog is selected, no handles.
  EXPECT_EQ(model().selected, (Selection{Dialog, 0}));
  EXPECT_FALSE(surface()->handle(1)->isVisible());
  // Placing a control uses the tool up, and the pointer becomes current again.
  EXPECT_EQ(model().currentTool, 0);
  EXPECT_TRUE(toolbox()->Option[1]->isChecked());

  draw(TextBox, {200, 100}, {200, 100});  // a click without a move
  EXPECT_EQ((Rect{last().left, last().top, last().width, last().height}), (Rect{3000, 1500, 0, 0}));
  EXPECT_EQ(last().text, u"Поле_ввода-1");

  // A band drawn to the upper left moves the anchor with the pointer.
  toolbox()->chooseTool(Button);
  QTest::mousePress(surface(), Qt::LeftButton, {}, {100, 100});
  // This move takes the anchor from 100, 100 to 80, 90, and it stays there when the pointer turns
  // back. The result spans 80, 90 to 90, 95, which is 10 x 5 pixels or 150 x 75 twips.
  QTest::mouseMove(surface(), {80, 90});
  QTest::mouseMove(surface(), {90, 95});
  QTest::mouseRelease(surface(), Qt::LeftButton, {}, {90, 95});
  EXPECT_EQ((Rect{last().left, last().top, last().width, last().height}), (Rect{1200, 1350, 150, 75}));
  EXPECT_EQ(last().text, u"Кнопка-1");

  size_t before = model().controls.size();
  // With the pointer tool a band places nothing.
  draw(0, {10, 10}, {60, 60});
  EXPECT_EQ(model().controls.size(), before);
  EXPECT_TRUE(toolbox()->Option[1]->isChecked());
}

TEST_F(SurfaceTest, DeletedNamesAreNotGivenAgain) {
  draw(Label, {10, 10}, {50, 30});
  draw(Label, {10, 60}, {50, 80});
  Control* second = model().findControl(Label, 2);
  QTest::mousePress(surface()->widgetOf(*second), Qt::LeftButton, {}, {5, 5});
  // The release goes to the surface at the very point that was pressed, so this is a plain
  // selection and the label does not move.
  QTest::mouseRelease(surface(), Qt::LeftButton, {}, surface()->widgetOf(*second)->geometry().topLeft() + QPoint(5, 5));
  EXPECT_EQ(model().selected, (Selection{Label, 2}));
  model().codes[3] = {u"_LBL_2", u"(code)"};
  QTest::keyClick(surface(), Qt::Key_Delete);
  EXPECT_EQ(model().findControl(Label, 2), nullptr);
  EXPECT_EQ(model().objects(), (std::vector<Text>{u"_Dlg_", u"_LBL_1"}));
  // Delete takes the control and its list entry but leaves its event code in the table.
  EXPECT_EQ(model().codes[3].owner, u"_LBL_2");
  // Delete again acts on no removed control.
  QTest::keyClick(surface(), Qt::Key_Delete);
  EXPECT_EQ(model().controls.size(), 1u);
  draw(Label, {10, 100}, {50, 120});
  // The counter does not go back, so the number 2 stays used up and a new label cannot pick up the
  // code left under the old name.
  EXPECT_EQ(last().name(), u"_LBL_3");
}

// The grid's edits after a Delete act on what its rows show: the dialog.
TEST_F(SurfaceTest, AfterADeleteTheGridShowsTheDialog) {
  enter("(Имя)", "DLG");  // a name the list's choice takes for the dialog's
  ASSERT_EQ(model().dlgName, u"DLG");
  draw(Label, {20, 20}, {120, 50});
  // The label's left top is at 20, 20, so grabbing it at 5, 5 and dropping it at 25, 25 selects it
  // without moving it.
  drag(surface()->widgetOf(last()), {5, 5}, {25, 25});
  ASSERT_EQ(value("Текст"), QStringLiteral("Метка-1"));
  QTest::keyClick(surface(), Qt::Key_Delete);
  EXPECT_TRUE(model().controls.empty());
  EXPECT_EQ(captions(), (QStringList{"(Имя)", "Заголовок", "Ширина", "Высота", "Цвет фона"}));
  // The edit must reach the dialog's caption, since the label that the grid showed before no
  // longer exists.
  enter("Заголовок", "Окно");
  EXPECT_EQ(model().dialog.caption, u"Окно");
  EXPECT_EQ(value("Заголовок"), QStringLiteral("Окно"));
}

TEST_F(SurfaceTest, ADropPutsTheGrabbedPointUnderThePointer) {
  draw(Label, {20, 20}, {120, 50});
  draw(Label, {20, 150}, {120, 180});
  Control& first = model().controls[0];
  QWidget* w = surface()->widgetOf(first);
  // Grabbed 7 pixels (105 twips) right of its edge, dropped at 134 pixels.
  drag(w, {7, 5}, {134, 100});
  // The grab offset is taken off the drop point: 2010 - 105 = 1905 twips across, and 1500 - 75 =
  // 1425 down.
  EXPECT_EQ(first.left, 134 * 15 - 105);
  EXPECT_EQ(first.top, 100 * 15 - 75);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(model().selected, (Selection{Label, 1}));
  EXPECT_TRUE(surface()->handle(1)->isVisible());
  // Dropped on the other label: unchanged, and shown again.
  Rect before{first.left, first.top, first.width, first.height};
  QWidget* other = surface()->widgetOf(model().controls[1]);
  drag(w, {7, 5}, other->geometry().center());
  EXPECT_EQ((Rect{first.left, first.top, first.width, first.height}), before);
  EXPECT_TRUE(w->isVisible());
}

// Each kind pressed where the user presses it, moved and let go: the
// grabbed point lands under the pointer, and the control stays shown with
// its handles, also when it was already the selection when pressed.
TEST_F(SurfaceTest, EveryKindMovesWhereItIsDropped) {
  for (int type = Label; type <= OptionButton; ++type) {
    // Rows 45 pixels apart leave a gap between controls 30 pixels high, so that no drop below
    // lands on a neighbour.
    int row = 10 + 45 * (type - 1);
    draw(type, {10, row}, {110, row + 30});
  }
  for (Control& c : model().controls) {
    QWidget* w = surface()->widgetOf(c);
    SCOPED_TRACE(w->objectName().toStdString());
    QPoint grab(7, 5);
    // Some kinds may have a child widget under the grabbed point, and a real press would go to
    // that child. The point is therefore mapped into whichever widget is hit.
    QWidget* touched = w->childAt(grab) ? w->childAt(grab) : w;
    EXPECT_TRUE(touched->isVisible());
    int row = w->y();
    // The second drag starts with the control already selected. The targets move it 0 and then 5
    // pixels down, so it stays within its own row.
    for (QPoint to : {QPoint(250, row + 5), QPoint(400, row + 10)}) {
      drag(touched, touched->mapFrom(w, grab), to);
      EXPECT_EQ(c.left, to.x() * 15 - 105);
      EXPECT_EQ(c.top, to.y() * 15 - 75);
      EXPECT_EQ(value("Слева"), QString::number(to.x() - 7));
      EXPECT_TRUE(w->isVisible());
      EXPECT_FALSE(surface()->outline->isVisible());
      EXPECT_EQ(model().selected, (Selection{c.type, c.index}));
      EXPECT_TRUE(surface()->handle(3)->isVisible());
      // QRect's right edge is the last pixel inside, so adding 1 puts the handle just outside the
      // control. The handle is 9 pixels high, and half of what is left centres it.
      EXPECT_EQ(surface()->handle(3)->pos(), w->geometry().topRight() + QPoint(1, (w->height() - 9) / 2));
    }
  }
}

TEST_F(SurfaceTest, HandlesGrowOverTheSurfaceAndShrinkInsideTheControl) {
  draw(Label, {20, 20}, {120, 60});  // 1500 x 600 twips at 300, 300
  Control& c = last();
  // Placing leaves the dialog selected and the handles hidden, so they are brought up explicitly.
  surface()->showResizing(c);
  std::array<Point, 8> places = handlePlaces({c.left, c.top, c.width, c.height});
  // Handle 3 sits at the middle of the right side: x = 300 + 1500, and y is centred for a handle
  // of 135 twips, or 9 pixels.
  EXPECT_EQ(places[2], (Point{1800, 300 + (600 - 135) / 2}));
  EXPECT_EQ(surface()->handle(3)->pos(), QPoint(120, toPixels(532)));
  // m3 dragged right over the surface: width = x - left.
  drag(surface()->handle(3), {4, 4}, {200, 40});
  EXPECT_EQ(c.width, 200 * 15 - 300);
  // m5 into the label 200 twips below its top: too low; 300: height 300.
  QWidget* label = surface()->widgetOf(c);
  drag(surface()->handle(5), {4, 4}, label->geometry().topLeft() + QPoint(50, 13));
  // 13 pixels are 195 twips, below the least height of 300, so the drag changes nothing. 20 pixels
  // are exactly 300 and are accepted.
  EXPECT_EQ(c.height, 600);
  drag(surface()->handle(5), {4, 4}, label->geometry().topLeft() + QPoint(50, 20));
  EXPECT_EQ(c.height, 300);
  // The label's top is at pixel 20 and it is now 20 pixels high, so the lower handle stands at 40.
  EXPECT_EQ(surface()->handle(5)->pos(), QPoint(surface()->handle(5)->x(), 40));
  // m7 over the surface past the right edge stops at width 0.
  drag(surface()->handle(7), {4, 4}, {260, 30});
  EXPECT_EQ(c.width, 0);
  // The right edge is at 300 + 2700 = 3000. The pointer at 3900 is past it, so the left edge stops
  // there.
  EXPECT_EQ(c.left, 3000);
}

TEST(Geometry, HandleDragsAndDrops) {
  Rect label{1000, 1000, 2000, 400};
  EXPECT_EQ(DragResizeHandle(1, label, 50, 150), std::nullopt);  // 400 - 150 < 300
  // DragResizeHandle takes a point inside the control, counted from its left top. A height of
  // exactly 300 is still allowed, while the width has no such limit, as handle 3 shows below.
  EXPECT_EQ(DragResizeHandle(1, label, 50, 100), (Rect{1000, 1100, 2000, 300}));
  EXPECT_EQ(DragResizeHandle(5, label, 50, 200), std::nullopt);
  EXPECT_EQ(DragResizeHandle(5, label, 50, 300), (Rect{1000, 1000, 2000, 300}));
  EXPECT_EQ(DragResizeHandle(4, label, 500, 0), std::nullopt);
  EXPECT_EQ(DragResizeHandle(3, label, 10, 0), (Rect{1000, 1000, 10, 400}));
  // A corner moves two edges and the opposite ones stay: left + 100 and width - 100, top + 50 and
  // height - 50.
  EXPECT_EQ(DragResizeHandle(8, label, 100, 50), (Rect{1100, 1050, 1900, 350}));
  EXPECT_EQ(DragResizeHandle(0, label, 100, 50), std::nullopt);  // a control moved over itself
  // surfaceHandleDrag takes a point on the surface. The bottom edge stays at 1400, so a top at 700
  // gives a height of 700.
  EXPECT_EQ(surfaceHandleDrag(1, label, 500, 700), (Rect{1000, 700, 2000, 700}));
  EXPECT_EQ(surfaceHandleDrag(6, label, 800.4, 1600), (Rect{800, 1000, 2200, 600}));
  EXPECT_EQ(surfaceHandleDrag(3, label, 900, 0), (Rect{1000, 1000, 0, 400}));
  // Past the opposite edge the size stops at 0 and the moved edge rests on that edge, 1000 + 400.
  // The least height of 300 does not apply to drags over the surface.
  EXPECT_EQ(surfaceHandleDrag(1, label, 0, 2000), (Rect{1000, 1400, 2000, 0}));
  EXPECT_EQ(dropPlace({2000, 500}, {100, 20}), (Point{1900, 480}));
  Point anchor{1000, 1000};
  // bandStep also changes the anchor. The pointer is left of it, so its x follows to 800; the
  // pointer is below it, so its y stays.
  EXPECT_EQ(bandStep(anchor, {800, 1200}), (Rect{800, 1000, 200, 200}));
  EXPECT_EQ(anchor, (Point{800, 1000}));
  // On release the anchor no longer moves: a pointer left of it gives width 0 and not a negative
  // one.
  EXPECT_EQ(placedRect({800, 1000}, {700, 1100}), (Rect{800, 1000, 0, 100}));
  // \ 2 cuts towards zero: a control 0 wide has m1 at L - 67.
  EXPECT_EQ(handlePlaces({300, 300, 0, 0})[0], (Point{233, 165}));
}

TEST(Geometry, SaveCommandsForceTheirExtension) {
  struct Case {
    const char16_t* name;
    const char16_t* forced;
  } cases[] = {{u"/d/a.txt", u"/d/a.lsp"}, {u"/d/a.LSP", u"/d/a.LSP"}, {u"/d/x.y/b", u"/d/x.y/b.lsp"},
               {u"/d/a.b.c", u"/d/a.b.lsp"}, {u"a", u"a.lsp"}};
  // Only what follows the last dot of the file name is replaced. A dot in a folder's name does not
  // count, and an extension that differs only in case is kept.
  for (const Case& c : cases) EXPECT_EQ(forceExtension(c.name, u".lsp"), c.forced) << toUtf8(c.name);
}

TEST_F(SurfaceTest, ACombosHandlesAreItsSidesAndDeleteTakesItsPartner) {
  draw(ComboBox, {20, 20}, {150, 70});
  Control& c = last();
  EXPECT_EQ(c.text, u"Combo1");
  // The 50 pixels drawn are ignored: a combo's height comes from its font, so a plain combo box
  // with that font supplies the expected value.
  QComboBox plain;
  QFont partner(QStringLiteral("Tahoma"));
  partner.setPointSizeF(9.75);
  partner.setBold(true);
  plain.setFont(partner);
  EXPECT_EQ(c.height, plain.sizeHint().height() * 15);
  surface()->showResizing(c);
  // Only the right and left handles appear, because the height cannot be dragged.
  for (int h = 1; h <= 8; ++h) EXPECT_EQ(surface()->handle(h)->isVisible(), h == 3 || h == 7) << h;
  // m7 dragged into the combo narrows it from the left; its height stays.
  QWidget* w = surface()->widgetOf(c);
  drag(surface()->handle(7), {4, 4}, w->geometry().topLeft() + QPoint(30, 3));
  EXPECT_EQ(c.left, 300 + 30 * 15);
  // The right edge stays put: left goes from 300 to 750 and width from 1950 to 1500, so both add
  // up to 2250.
  EXPECT_EQ(c.width, 130 * 15 - 30 * 15);
  EXPECT_EQ(c.height, plain.sizeHint().height() * 15);
  // The guarded pointer turns null once the widget is destroyed, which shows that Delete removes
  // the partner and does not merely hide it.
  QPointer<QComboBox> hidden(surface()->partnerOf(c));
  ASSERT_FALSE(hidden.isNull());
  QTest::keyClick(surface(), Qt::Key_Delete);
  EXPECT_TRUE(model().controls.empty());
  EXPECT_TRUE(hidden.isNull());
  EXPECT_EQ(model().objects(), std::vector<Text>{u"_Dlg_"});
}

}  // namespace ql::design
