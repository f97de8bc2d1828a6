// Ostrane, the development environment.
#include <QApplication>
#include <cstdio>

#include "gui/units.h"
#include "ide/idehost.h"
#include "ide/startup.h"
#include "platform/stack.h"

namespace {

// With QUILLANE_FIRST_PAINT set, the first paint of the window's status bar,
// the last of its controls to be painted, is told on standard error
// (bench/startup times the start-up by it).
class FirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      std::fputs("ostrane: first paint\n", stderr);
      std::fflush(stderr);
      watched->removeEventFilter(this);
    }
    return false;
  }
};

}  // namespace

static int run(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillane"));
  ql::loadQtTranslations();
  ql::Machine m;
  ql::MainWindow window(m);
  FirstPaint firstPaint;
  if (qEnvironmentVariableIsSet("QUILLANE_FIRST_PAINT")) window.StatusBar1->installEventFilter(&firstPaint);
  ql::IdeHost host(window, m);
  m.host = &host;
  ql::Main(window, m, ql::txt(QApplication::arguments().mid(1).join(u' ')));
  int status = host.exitRequested() ? 0 : app.exec();
  m.host = m.ownHost.get();
  return status;
}

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) { return ql::runOnLargeStack(run, argc, argv); }
