// Ostrane, the development environment.
#include <QApplication>

#include "gui/units.h"
#include "ide/idehost.h"
#include "ide/startup.h"
#include "platform/stack.h"

int main(int argc, char** argv) {
  ql::ensureLargeStack(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillane"));
  ql::Machine m;
  ql::MainWindow window(m);
  ql::IdeHost host(window, m);
  m.host = &host;
  ql::Main(window, m, ql::txt(QApplication::arguments().mid(1).join(u' ')));
  int status = host.exitRequested() ? 0 : app.exec();
  m.host = m.ownHost.get();
  return status;
}
