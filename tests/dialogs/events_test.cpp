// Control events, DLGSHOW's wait and the property-list appliers, with a
// timer armed before the wait playing the user.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/dialog_fixture.h"
#include "gui/qthost.h"
#include "gui/units.h"

namespace ql {
namespace {

// Gives a hidden dialog D with the buttons B and B2 and a function HIDE that ends its wait. The
// tests bind handlers, arm timers with later and then run DLGSHOW, which does not return until
// something ends the wait.
class Showing : public DialogTest {
 protected:
  void SetUp() override {
    // The base comes first: it starts the machine that the calls below run on.
    DialogTest::SetUp();
    run("(DLGCREATE 'D 200 100 \"D\")");
    run("(DLGADDCONTROL 'D 'B 5 10 10 80 30 NIL \"OK\" 0)");
    run("(DLGADDCONTROL 'D 'B2 5 10 50 80 30 NIL \"2\" 0)");
    run("(DEFUN HIDE () (DLGHIDE 'D))");
  }
  // The form is the timer's context, so a callback still pending when the form is deleted is
  // dropped. The callbacks run from the event loop that the host turns while DLGSHOW waits, hence
  // they must be armed before that call.
  void later(int ms, std::function<void()> f) { QTimer::singleShot(ms, form(u"D"), std::move(f)); }
  void click(const char16_t* button) { widgetAs<QPushButton>(button)->click(); }
};

TEST_F(Showing, AHandlerThatHidesEndsTheWaitWithTheArguments) {
  run("(DLGSETEVENT 'B 'HIDE)");
  bool shown = false;
  QPoint corner;
  // Visibility and position are read inside the callback because the form is hidden again by the
  // time run returns.
  later(50, [&] {
    shown = form(u"D")->isVisible();
    corner = form(u"D")->pos();
    click(u"B");
  });
  EXPECT_EQ(run("(DLGSHOW 'D 120 80)"), "(D 120 80)");
  EXPECT_TRUE(shown);
  EXPECT_EQ(corner, QPoint(120, 80));
  EXPECT_FALSE(form(u"D")->isVisible());
  // The same dialog can be shown again, and without coordinates the answer holds just its name.
  later(50, [&] { click(u"B"); });
  EXPECT_EQ(run("(DLGSHOW 'D)"), "(D)");
  // Nobody waits: DLGHIDE only clears the flag.
  EXPECT_EQ(run("(DLGHIDE 'D)"), "D");
  EXPECT_FALSE(form(u"D")->isVisible());
}

TEST_F(Showing, ErrorsBreaksAndTheTimeLimitEndTheWaitHidden) {
  run("(DEFUN BAD () (CAR 5))");
  run("(DLGSETEVENT 'B 'BAD)");
  // The error raised in the handler becomes the result of DLGSHOW itself, and the form is hidden
  // on the way out.
  later(50, [&] { click(u"B"); });
  EXPECT_EQ(run("(DLGSHOW 'D)"), "error: Аргумент CAR - атом 5");
  EXPECT_FALSE(form(u"D")->isVisible());

  later(50, [&] { m.brkFlag = true; });
  EXPECT_EQ(run("(DLGSHOW 'D)"), "BRKSTATE");
  EXPECT_FALSE(form(u"D")->isVisible());

  // No click comes this time. The wait has to look at the deadline itself, and once it has passed,
  // the result is the same as for a break.
  m.timeLimited = true;
  m.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  EXPECT_EQ(run("(DLGSHOW 'D)"), "BRKSTATE");
  m.stopTimeLimit();
  EXPECT_FALSE(form(u"D")->isVisible());
}

// The click on B at 30 ms runs STOP*. The click on B2 at 60 ms would set RAN and hide the form,
// but its handler no longer runs, so at 300 ms the form is still up and the break flag has to end
// the wait.
TEST_F(Showing, AfterStopOnlyABreakEndsTheWait) {
  run("(DEFUN S () (STOP*))");
  run("(SETQ RAN NIL)");
  run("(DEFUN H2 () (SETQ RAN T) (DLGHIDE 'D))");
  run("(DLGSETEVENT 'B 'S)");
  run("(DLGSETEVENT 'B2 'H2)");
  bool stillShown = false;
  later(30, [&] { click(u"B"); });
  later(60, [&] { click(u"B2"); });
  later(300, [&] {
    stillShown = form(u"D")->isVisible();
    m.brkFlag = true;
  });
  EXPECT_EQ(run("(DLGSHOW 'D)"), "BRKSTATE");
  EXPECT_TRUE(stillShown);
  EXPECT_EQ(run("RAN"), "NIL");
}

// At 30 ms B's handler opens E and waits inside D's wait. At 80 ms B2 asks to hide D, and at 200
// ms EB hides E. The inner DLGSHOW then returns, B's handler ends, and the outer wait can act on
// the earlier request.
TEST_F(Showing, AnOuterDialogHiddenFromItsHandlerWaitsForTheInnerOne) {
  run("(DLGCREATE 'E 200 100 \"E\")");
  run("(DLGADDCONTROL 'E 'EB 5 10 10 80 30 NIL \"E\" 0)");
  run("(DEFUN INNER () (DLGSHOW 'E))");
  run("(DEFUN HIDEE () (DLGHIDE 'E))");
  run("(DLGSETEVENT 'B 'INNER)");
  run("(DLGSETEVENT 'B2 'HIDE)");
  run("(DLGSETEVENT 'EB 'HIDEE)");
  bool outerWhileInner = false, innerShown = false;
  later(30, [&] { click(u"B"); });
  later(80, [&] { click(u"B2"); });
  later(200, [&] {
    // DLGHIDE has already run for D by now, yet D stays up because its wait is held by the handler
    // that shows E.
    outerWhileInner = form(u"D")->isVisible();
    innerShown = form(u"E")->isVisible();
    click(u"EB");
  });
  EXPECT_EQ(run("(DLGSHOW 'D)"), "(D)");
  EXPECT_TRUE(outerWhileInner);
  EXPECT_TRUE(innerShown);
  EXPECT_FALSE(form(u"D")->isVisible());
  EXPECT_FALSE(form(u"E")->isVisible());
}

// The wait must survive the loss of its own form: after the handler it finds the dialog gone and
// returns the arguments as usual.
TEST_F(Showing, ADialogDestroyedByItsOwnHandlerEndsTheWait) {
  run("(DEFUN GONE () (DLGDESTROY 'D))");
  run("(DLGSETEVENT 'B 'GONE)");
  later(50, [&] { click(u"B"); });
  EXPECT_EQ(run("(DLGSHOW 'D)"), "(D)");
  EXPECT_EQ(run("(DLGHIDE 'D)"), "error: dlgHide: Атом D - не диалог");
  // Destroying the dialog has also removed the function of its handler, so GONE can no longer be
  // called. Searching backwards from position 0 tests that the message begins with this text.
  EXPECT_EQ(run("(GONE)").rfind("error: EVFUN: Не найдена функция GONE", 0), 0u);
  // Carries out the deletions queued with deleteLater now, while the machine still exists. A form
  // destroyed from its own button's click cannot be deleted on the spot.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Showing, ExitInAHandlerEndsTheWaitAndTheProgram) {
  run("(DEFUN BYE () (EXIT))");
  run("(DLGSETEVENT 'B 'BYE)");
  later(50, [&] { click(u"B"); });
  run("(DLGSHOW 'D)");
  // The result of DLGSHOW does not matter here; what counts is that the call returned and the host
  // was told to end.
  EXPECT_TRUE(host.ended);
}

TEST_F(Showing, TheHandlerIsTheFunctionAtom) {
  run("(SETQ LOG NIL)");
  run("(DEFUN F () (SETQ LOG (CONS 1 LOG)))");
  run("(DLGSETEVENT 'B 'F)");
  // F is defined anew after it was bound. The click logs 2 and not 1, so the handler is looked up
  // by its atom when the event comes, not copied when it is set.
  run("(DEFUN F () (SETQ LOG (CONS 2 LOG)))");
  click(u"B");
  EXPECT_EQ(run("LOG"), "(2)");
  EXPECT_EQ(run("(DLGSHOWEVENT 'B)"), "F");
  EXPECT_EQ(run("(DLGSHOWEVENT 'B2)"), "NIL");
}

// The text of the last error stays readable after the flag is cleared.
TEST_F(Showing, ClearDialogErrorClearsTheErrorFlagOnly) {
  m.fail(u"x");
  form(u"D")->clearDialogError();
  EXPECT_FALSE(m.errFlag);
  EXPECT_EQ(m.errText, u"x");
}

using Events = DialogTest;

TEST_F(Events, AKeyHandlerSeesThePredictedText) {
  run("(DLGCREATE 'D 300 200 \"D\")");
  run("(DLGADDCONTROL 'D 'T1 2 0 0 200 100 NIL \"\" 0)");
  // PROPLIST puts the word CONTROL in front of the stored list. Five times four steps therefore
  // lead to element 21, the text that plistAt counts as element 20.
  run("(DEFUN TX () (CAR (CDDDDR (CDDDDR (CDDDDR (CDDDDR (CDDDDR (PROPLIST 'T1))))))))");
  run("(SETQ LOG NIL)");
  // A key handler gets the character code. It logs the code, the text in the box and the text in
  // the list, newest entry first.
  run("(DEFUN K (C) (SETQ LOG (CONS (LIST C (DLGGETTEXT 'T1) (TX)) LOG)))");
  run("(DLGSETEVENT 'T1 'K)");
  auto* box = widgetAs<QPlainTextEdit>(u"T1");
  form(u"D")->show();
  QTest::keyClicks(box, "ab");
  // For "a" (97) the box is still empty while the list already holds "a"; for "b" (98) they hold
  // "a" and "ab". The list is written ahead of the handler, the box changes after it.
  EXPECT_EQ(run("LOG"), "((98 \"a\" \"ab\") (97 \"\" \"a\"))");
  EXPECT_EQ(run("(TX)"), "\"ab\"");

  run("(DLGPUTTEXT 'T1 \"x\")");
  run("(SETQ LOG NIL)");
  box->moveCursor(QTextCursor::End);
  QTest::keyClick(box, Qt::Key_Backspace);
  // The prediction does not remove a single last character, so the handler sees "x" in the list
  // too. Once the key has taken effect the list is corrected to the empty text.
  EXPECT_EQ(run("LOG"), "((8 \"x\" \"x\"))");
  EXPECT_EQ(run("(TX)"), "\"\"");

  run("(DLGPUTTEXT 'T1 \"xy\")");
  run("(SETQ LOG NIL)");
  box->moveCursor(QTextCursor::Start);
  QTest::keyClicks(box, "z");
  // The prediction adds the character at the end wherever the cursor stands, giving "xyz". The box
  // really becomes "zxy", and the list follows it after the key.
  EXPECT_EQ(run("LOG"), "((122 \"xy\" \"xyz\"))");
  EXPECT_EQ(run("(TX)"), "\"zxy\"");

  run("(SETQ LOG NIL)");
  box->moveCursor(QTextCursor::Start);
  QTest::keyClick(box, Qt::Key_Delete);
  // Delete reaches no handler, but the list is still brought up to date.
  EXPECT_EQ(run("LOG"), "NIL");
  EXPECT_EQ(run("(TX)"), "\"xy\"");
  form(u"D")->hide();
}

// Code 8 drops the last character if there are at least two, 13 adds a line feed, and the other
// code tried here is added as it is.
TEST(PredictedText, BackspaceKeepsASingleCharacter) {
  EXPECT_EQ(predictedText(u"x", 8), u"x");
  EXPECT_EQ(predictedText(u"xy", 8), u"x");
  EXPECT_EQ(predictedText(u"", 8), u"");
  EXPECT_EQ(predictedText(u"x", 13), u"x\n");
  EXPECT_EQ(predictedText(u"x", u'я'), u"xя");
}

TEST_F(Events, ClicksUpdateValuesAndRunOnlyTheirHandler) {
  run("(DLGCREATE 'D 300 200 \"D\")");
  run("(SETQ LOG NIL)");
  // O1 starts checked, the others clear. Each button gets a handler of its own, such as HO2, which
  // puts O2 at the front of LOG.
  for (const char* o : {"O1", "O2", "O3"}) {
    run(std::string("(DLGADDCONTROL 'D '") + o + " 7 0 0 50 20 NIL \"o\" 0 NIL NIL " +
        (o[1] == '1' ? "1" : "0") + ")");
    run(std::string("(DEFUN H") + o + " () (SETQ LOG (CONS '" + o + " LOG)))");
    run(std::string("(DLGSETEVENT '") + o + " 'H" + o + ")");
  }
  // Clicking O2 also unchecks O1. Both lists are updated, but HO1 does not run, so LOG holds O2
  // alone.
  widgetAs<QRadioButton>(u"O2")->click();
  EXPECT_EQ(plistAt(u"O1", 24), "0");
  EXPECT_EQ(plistAt(u"O2", 24), "-1");
  EXPECT_EQ(plistAt(u"O3", 24), "0");
  EXPECT_EQ(run("LOG"), "(O2)");

  run("(DLGADDCONTROL 'D 'K 6 0 0 50 20 NIL \"k\" 0)");
  // K has no handler, and its list is updated all the same. A checked box is recorded as 1, a
  // checked option button as -1.
  widgetAs<QCheckBox>(u"K")->click();
  EXPECT_EQ(plistAt(u"K", 24), "1");
  widgetAs<QCheckBox>(u"K")->click();
  EXPECT_EQ(plistAt(u"K", 24), "0");

  run("(SETQ LOG NIL)");
  run("(DEFUN HL () (SETQ LOG (CONS 'L LOG)))");
  run("(DLGADDCONTROL 'D 'L 3 0 0 100 100 NIL)");
  run("(DLGPUTLIST 'L '(A B))");
  run("(DLGSETEVENT 'L 'HL)");
  form(u"D")->show();
  auto* list = widgetAs<QListWidget>(u"L");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(run("LOG"), "(L)");
  // The list still holds the atoms as DLGPUTLIST received them; a click changes the selection and
  // not the items.
  EXPECT_EQ(plistAt(u"L", 20), "(A B)");

  run("(DEFUN HC () (SETQ LOG (CONS 'C LOG)))");
  run("(DLGADDCONTROL 'D 'C 4 0 0 100 20 NIL)");
  run("(DLGPUTLIST 'C '(A B C))");
  // The handler is bound after the items are in, so filling the combo cannot add to LOG.
  run("(DLGSETEVENT 'C 'HC)");
  widgetAs<QComboBox>(u"C")->setCurrentIndex(2);
  EXPECT_EQ(run("LOG"), "(C L)");
  // A change made by the program runs the handler just as a user's does. Item 2 is index 1, a real
  // change from index 2, and the answer 3 is the number of items.
  EXPECT_EQ(run("(DLGSELITEM 'C 2)"), "3");
  EXPECT_EQ(run("LOG"), "(C C L)");
  form(u"D")->hide();
}

TEST_F(Events, PutTextOnATextBoxReachesItsList) {
  run("(DLGCREATE 'D 300 200 \"D\")");
  run("(DLGADDCONTROL 'D 'T1 2 0 0 200 100 NIL \"a\" 0)");
  EXPECT_EQ(plistAt(u"T1", 20), "\"a\"");
  run("(DLGPUTTEXT 'T1 \"b\")");
  EXPECT_EQ(plistAt(u"T1", 20), "\"b\"");
}

using Appliers = DialogTest;

TEST_F(Appliers, ADialogsOwnListKeepsItAndRedMeansRed) {
  run("(DLGCREATE 'D 300 200 \"Окно\")");
  // Kept for comparison: giving D its own list back must leave this colour as it was.
  QColor face = form(u"D")->palette().color(QPalette::Window);
  EXPECT_EQ(run("(SPROPL 'D (PROPLIST 'D))"),
            "(WIDTH 300 HEIGHT 200 TITLE \"Окно\" BACKCOLOR &H8000000F DLGHANDLE 1)");
  EXPECT_EQ(form(u"D")->outerSize(), QSize(300, 200));
  EXPECT_EQ(form(u"D")->windowTitle(), QStringLiteral("Окно"));
  EXPECT_EQ(form(u"D")->palette().color(QPalette::Window), face);
  run("(DLGCREATE 'F 300 200 \"F\" &HFF0000)");
  EXPECT_EQ(form(u"F")->palette().color(QPalette::Window), QColor(0, 0, 255));
  // The list of F still holds &HFF0000, which DLGCREATE showed as blue. SPROPL reads it as red,
  // green, blue, so even the dialog's own list turns it red.
  run("(SPROPL 'F (PROPLIST 'F))");
  EXPECT_EQ(form(u"F")->palette().color(QPalette::Window), QColor(255, 0, 0));
  // Names are accepted in another letter case and the title may be an atom. BackColor NIL keeps
  // the red.
  run("(SPROPL 'F '(DIALOG width 100 height 50 title ABC BackColor NIL DLGHANDLE 2))");
  EXPECT_EQ(form(u"F")->windowTitle(), QStringLiteral("ABC"));
  EXPECT_EQ(form(u"F")->outerSize(), QSize(100, 50));
  EXPECT_EQ(form(u"F")->palette().color(QPalette::Window), QColor(255, 0, 0));
  // F was created second and has handle 2. This list names handle 1, which belongs to D, and is
  // refused.
  EXPECT_EQ(run("(SPROPL 'F '(DIALOG width 100 height 50 title ABC BackColor 1 DLGHANDLE 1))"),
            "error: SPROPL: Недопустимая модификация списка свойств диалога");
}

TEST_F(Appliers, AControlTakesItsNewList) {
  run("(DLGCREATE 'D 300 200 \"D\")");
  run("(DLGADDCONTROL 'D 'K 6 0 0 50 20 NIL \"k\" 0 &HFF &HFF0000)");
  run("(SPROPL 'K '(CONTROL OWNER D Type 6 Left 10.5 Top 11.5 Width 60 Height 20 Font (\"x\" 12 0 1 0) "
      "ForeColor -1 BackColor &HFF TEXT \"Новый\" ALIGN 1 VALUE 2 VISIBLE T))");
  auto* check = widgetAs<QCheckBox>(u"K");
  // Halves go to the even neighbour: 10.5 becomes 10 and 11.5 becomes 12.
  EXPECT_EQ(check->geometry(), QRect(10, 12, 60, 20));
  EXPECT_EQ(check->text(), QStringLiteral("Новый"));
  EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(check->palette().color(QPalette::WindowText), QColor(0, 0, 255));  // -1 kept it
  EXPECT_EQ(check->palette().color(QPalette::Window), QColor(0, 0, 255));
  EXPECT_TRUE(check->font().italic());
  // Alignment 1 puts the box on the right of its text by reversing the layout direction.
  EXPECT_EQ(check->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(run("(RPLACA (CDR (PROPLIST 'K)) 'E)"), "error: RPLACA: попытка модификации защищенной структуры");
  check->click();
  EXPECT_EQ(plistAt(u"K", 24), "1");  // events still write the protected list

  // NIL as the text empties it, and VISIBLE NIL must reach both the widget and the control's slot.
  run("(SPROPL 'K '(CONTROL OWNER D Type 6 Left 0 Top 0 Width 60 Height 20 Font NIL "
      "ForeColor NIL BackColor 0 TEXT NIL ALIGN 0 VALUE 0 VISIBLE NIL))");
  EXPECT_TRUE(check->isHidden());
  EXPECT_FALSE(dialogsOf(m).controls[controlSlotOf(m, atom(u"K"))].visible);
  EXPECT_EQ(check->text(), QString());

  run("(DLGADDCONTROL 'D 'O 7 0 0 50 20 NIL \"o\" 0)");
  run("(SPROPL 'O '(CONTROL OWNER D Type 7 Left 0 Top 0 Width 60 Height 20 Font NIL "
      "ForeColor NIL BackColor 0 TEXT o ALIGN 0 VALUE 5 VISIBLE T))");
  // A value of 5 checks the button: for an option, other numbers than 1 count as on too.
  EXPECT_TRUE(widgetAs<QRadioButton>(u"O")->isChecked());

  run("(DLGADDCONTROL 'D 'B 5 0 0 50 20 NIL \"b\" 0)");
  run("(SPROPL 'B '(CONTROL OWNER D Type 5 Left 0 Top 0 Width 60 Height 40 Font NIL "
      "ForeColor NIL BackColor 0 TEXT b ALIGN 0 VISIBLE T IMAGE 3))");
  EXPECT_EQ(dialogsOf(m).controls[controlSlotOf(m, atom(u"B"))].icon, 3);
  EXPECT_FALSE(widgetAs<QPushButton>(u"B")->icon().isNull());

  run("(DLGADDCONTROL 'D 'L 3 0 0 50 20 NIL)");
  run("(SPROPL 'L '(CONTROL OWNER D Type 3 Left 0 Top 0 Width 60 Height 40 Font NIL "
      "ForeColor NIL BackColor 0 TEXT (\"a\" \"b\") ALIGN 0 VISIBLE T))");
  // For a list the TEXT value supplies the items, and the first of them becomes current.
  EXPECT_EQ(run("(DLGGETLIST 'L 2)"), "(\"a\" \"b\")");
  EXPECT_EQ(run("(DLGGETLIST 'L 0)"), "(\"a\")");

  // E exists, so the refusal below is about the change of owner from D to E and not about an
  // unknown dialog.
  run("(DLGCREATE 'E 300 200 \"E\")");
  EXPECT_EQ(run("(SPROPL 'L '(CONTROL OWNER E Type 3 Left 0 Top 0 Width 60 Height 40 Font NIL "
                "ForeColor NIL BackColor 0 TEXT NIL ALIGN 0 VISIBLE T))"),
            "error: SPROPL: Недопустимая модификация списка свойств контрола");
}

// As at creation, the height asked for, 300, does not reach the widget.
TEST_F(Appliers, AComboKeepsItsHeight) {
  run("(DLGCREATE 'D 300 200 \"D\")");
  run("(DLGADDCONTROL 'D 'C 4 0 0 50 20 NIL)");
  int height = widget(u"C")->height();
  run("(SPROPL 'C '(CONTROL OWNER D Type 4 Left 0 Top 0 Width 60 Height 300 Font NIL "
      "ForeColor NIL BackColor 0 TEXT NIL ALIGN 0 VISIBLE T))");
  EXPECT_EQ(widget(u"C")->height(), height);
}

// The hosts with windows (the environment, the server, built programs) take
// the appliers from the dialogs once they make a form; a host that has made
// none refuses a dialog's or control's list.
class AppliersOnAWindowHost : public DialogTest {
 protected:
  struct WindowHost : QtHost {
    Machine* owner = nullptr;
    Machine* machine() const override { return owner; }
    void appendOutput(TextView) override {}
  } windows;
  // The window host is a member of this class and is destroyed before the machine in the base
  // class, so the machine must be pointed back to the host that outlives it.
  void TearDown() override { m.host = &host; }
};

TEST_F(AppliersOnAWindowHost, ListsReachTheFormsOnceTheHostHasMadeOne) {
  // Both are made under the base host, so the window host has made no form when the first two
  // lists arrive.
  run("(DLGCREATE 'D 300 200 \"D\")");
  run("(DLGADDCONTROL 'D 'K 6 0 0 50 20 NIL \"k\" 0)");
  windows.owner = &m;
  m.host = &windows;
  const char* dialog = "(SPROPL 'D '(DIALOG width 100 height 50 title ABC BackColor NIL DLGHANDLE 1))";
  const char* control = "(SPROPL 'K '(CONTROL OWNER D Type 6 Left 0 Top 0 Width 60 Height 20 Font NIL "
                        "ForeColor NIL BackColor 0 TEXT \"Новый\" ALIGN 0 VALUE 1 VISIBLE T))";
  EXPECT_EQ(run(dialog), "error: SPROPL: Недопустимая модификация списка свойств диалога");
  EXPECT_EQ(run(control), "error: SPROPL: Недопустимая модификация списка свойств контрола");
  EXPECT_EQ(form(u"D")->windowTitle(), QStringLiteral("D"));

  // Making E under the window host is what connects the appliers. The same two lists then work on
  // D and K, although those were made under the other host.
  run("(DLGCREATE 'E 300 200 \"E\")");
  run(dialog);
  EXPECT_EQ(form(u"D")->windowTitle(), QStringLiteral("ABC"));
  EXPECT_EQ(form(u"D")->outerSize(), QSize(100, 50));
  run(control);
  EXPECT_EQ(widgetAs<QCheckBox>(u"K")->text(), QStringLiteral("Новый"));
}

}  // namespace
}  // namespace ql
