// The installer's forms on the offscreen platform, and the terminal's
// answers to a question.
#include "setup/forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ql::setup;

namespace {

// Drives the real widgets without a user: the main form is switched from state to state through
// FormsUi and inspected after each step, while modal dialogs are answered by timers queued before
// they open. The last test covers how typed answers are read, which needs no widget.
TEST(SetupForms, MainFormShowsTheKeyThenTheBar) {
  FormsUi ui;
  MainForm& form = ui.main();
  EXPECT_EQ(form.windowTitle(), "Инсталлятор");
  ui.showScan();
  ui.showKey("{ABC}");
  EXPECT_TRUE(form.isVisible() && form.Label2->isVisible());
  EXPECT_FALSE(form.Picture1->isVisible());
  EXPECT_EQ(form.Label2->text(), "{ABC}");
  // The key and the bar take turns in the same rectangle, so only one of them may be visible at a
  // time.
  EXPECT_EQ(form.Label2->geometry(), form.Picture1->geometry());
  ui.showRegistering();
  ui.showProgress(3, 10);
  EXPECT_EQ(form.Label1->text(), "Регистрирую компоненты...");
  EXPECT_TRUE(form.Picture1->isVisible());
  EXPECT_FALSE(form.Label2->isVisible());
  const QImage shot = form.Picture1->grab().toImage();
  const int w = shot.width();
  // Step 3 of 10 paints three tenths of the bar blue. Probing three pixels to either side of the
  // edge leaves room for rounding: at a width of 200 the edge is at 60, so 57 must be blue and 63
  // must not.
  EXPECT_EQ(shot.pixelColor(w * 3 / 10 - 3, shot.height() / 2), QColor(0, 0, 255));
  EXPECT_NE(shot.pixelColor(w * 3 / 10 + 3, shot.height() / 2), QColor(0, 0, 255));
  ui.hideMain();
  EXPECT_FALSE(form.isVisible());
}

TEST(SetupForms, ErrorFormHasTwoRedLinesAndCloses) {
  ErrorForm form("первая", "вторая");
  EXPECT_EQ(form.windowTitle(), "Внимание, ошибка!");
  EXPECT_EQ(form.lbl1->text(), "первая");
  EXPECT_EQ(form.lbl2->text(), "вторая");
  EXPECT_EQ(form.lbl1->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(form.Command1->text(), "Закрыть");
  // exec() blocks in its own event loop, so the click has to be queued beforehand; otherwise the
  // dialog would wait for ever.
  QTimer::singleShot(0, form.Command1, &QPushButton::click);
  EXPECT_EQ(form.exec(), QDialog::Accepted);
}

// The user reads the question's buttons in Russian and presses one.
TEST(SetupForms, TheQuestionAsksDaOrNet) {
  FormsUi ui;
  for (const bool yes : {true, false}) {
    QStringList buttons;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_EQ(ui.ask("Morrick", "Подтвердите удаление Quillane"), yes);
    // The order of the buttons depends on the platform's style, so the texts are sorted before
    // they are compared.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("Да"), QStringLiteral("Нет")}));
  }
}

TEST(SetupForms, YesAnswers) {
  for (const char* yes : {"д", "Да", "y", "Yes"}) EXPECT_TRUE(isYes(yes)) << yes;
  // Blanks in front are not skipped, so " y" counts as a no, and so does an empty answer.
  for (const char* no : {"", "н", "n", " y", "ok"}) EXPECT_FALSE(isYes(no)) << no;
}

}  // namespace
