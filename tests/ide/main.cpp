/*
 * Runs the registered test classes one after another on a single QApplication and holds the
 * helpers they share. Static objects in the test files add their factories before main starts;
 * main then makes each test, runs it and drops it before the next.
 */
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "ide/ide_test.h"
#include "platform/paths.h"
#include "startup/init.h"

namespace ql {

std::vector<TestFactory>& ideTests() {
  // A static inside the function exists from the first call on, so registration works in whatever
  // order the files' static objects are built.
  static std::vector<TestFactory> tests;
  return tests;
}

void pressButton(QAction* action) {
  for (QObject* o : action->associatedObjects())
    if (auto* button = qobject_cast<QToolButton*>(o)) {
      QVERIFY(button->isVisible());
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  QFAIL("the action has no tool button");
}

void resumeAfterExit() {
  // The quit is queued before the loop starts, so exec runs once and returns.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
}

struct Watchdog::State {
  std::mutex lock;
  std::condition_variable done;
  bool cancelled = false;
  std::thread thread;
};

Watchdog::Watchdog(int seconds, const char* what) : state_(std::make_unique<State>()) {
  State* s = state_.get();
  // The text is kept as a bare pointer and must outlive the watchdog.
  s->thread = std::thread([s, seconds, what] {
    std::unique_lock<std::mutex> hold(s->lock);
    if (s->done.wait_for(hold, std::chrono::seconds(seconds), [s] { return s->cancelled; })) return;
    std::fprintf(stderr, "FAIL: still waiting after %d s: %s\n", seconds, what);
    std::_Exit(1);
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->cancelled = true;
  }
  state_->done.notify_one();
  // The thread still uses State, so it must end before the memory goes.
  state_->thread.join();
}

Ide::Ide() {
  qputenv("QUILLANE_HOME", home.path().toUtf8());
  qunsetenv("QUILLANE_INI");
  m.host = &host;
  InitLisp(m);
  window.show();
  window.activateWindow();
  QCoreApplication::processEvents();
}

// The host is destroyed before the machine, which must not keep pointing at it.
Ide::~Ide() { m.host = m.ownHost.get(); }

void Ide::enter(const QString& text) {
  window.rtfInp->setFocus();
  window.rtfInp->moveCursor(QTextCursor::End);
  // Text is added to what the box holds, so an empty string submits the present input.
  window.rtfInp->insertPlainText(text);
  QTest::keyClick(window.rtfInp, Qt::Key_Return);
  QCoreApplication::processEvents();
}

void Ide::write(const QString& name, const QByteArray& text) const {
  QFile file(path(name));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

QStringList Ide::lines(const QString& name) const {
  QFile file(path(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList l = QString::fromUtf8(file.readAll()).split(u'\n');
  // "a\nb\n" splits into three parts; dropping the empty last one leaves two lines.
  if (!l.isEmpty() && l.back().isEmpty()) l.pop_back();
  return l;
}

}  // namespace ql

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  for (const auto& make : ql::ideTests()) {
    std::unique_ptr<QObject> test = make();
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
