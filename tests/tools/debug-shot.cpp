// Photographs the debugger window stopped on entering a function with a
// breakpoint, from a real X screen: debug-shot OUT.png.
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "core/debugger.h"
#include "ide/debugwindow.h"
#include "ide/idehost.h"
#include "ide/textbox.h"
#include "startup/init.h"
#include "shot.h"

namespace {

// Leaves the debugger at the end of the run without a dialog.
class ShotHost : public ql::IdeHost {
 public:
  using IdeHost::IdeHost;
  bool askYesNo(ql::TextView) override { return true; }
  void message(ql::TextView) override {}
};

// Types a line into the input box and presses Enter.
void enter(ql::MainWindow& window, const QString& text) {
  window.rtfInp->setFocus();
  window.rtfInp->moveCursor(QTextCursor::End);
  window.rtfInp->insertPlainText(text);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(window.rtfInp, &press);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  QTemporaryDir home;
  qputenv("QUILLANE_HOME", home.path().toUtf8());
  ql::Machine m;
  ql::MainWindow window(m);
  ShotHost host(window, m);
  m.host = &host;
  ql::InitLisp(m);
  window.show();
  enter(window, QStringLiteral("(DEFUN F (N) (* N 2))"));
  bool ok = false;
  // Once the debugger is open: a breakpoint on F, then run; once stopped,
  // the picture, then finish.
  QTimer::singleShot(500, &window, [&] {
    ql::Debugger& d = ql::debuggerOf(m);
    for (std::size_t i = 0; i < d.functions.size(); ++i)
      if (d.functions[i].item == u"(EXPR)  f") ql::setBreakpoint(m, i, true);
    ql::DebugWindow& w = window.debugWindow();
    QTimer::singleShot(200, &w, [&] {
      ok = m.dbgState == 1 && shoot(&w, argv[1]);
      w.clickButton(9);
    });
    w.clickButton(6);
  });
  enter(window, QStringLiteral("(DEBUG (F 2))"));
  m.host = m.ownHost.get();
  return ok ? 0 : 1;
}
