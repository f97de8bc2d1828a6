// Photographs the object view, the configuration dialog and the executable
// builder's dialog of a running main window from a real X screen:
// views-shot OBJECTS.png CONFIG.png [BUILDER.png].
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "gui/configdialog.h"
#include "ide/askstart.h"
#include "ide/idehost.h"
#include "ide/objectlist.h"
#include "ide/textbox.h"
#include "startup/init.h"
#include "shot.h"

// Feeds three inputs to a fresh machine through the input box, then takes its windows one after
// another; the exit code is 0 only when each requested picture was saved.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  QTemporaryDir home;
  // Set before the machine exists, so later lookups find the empty temporary folder.
  qputenv("QUILLANE_HOME", home.path().toUtf8());
  ql::Machine m;
  ql::MainWindow window(m);
  ql::IdeHost host(window, m);
  m.host = &host;
  ql::InitLisp(m);
  window.show();
  for (const char* input : {"(DEFUN F (X) X)", "(CSETQ S \"abc\")", "(SPROPL 'P '(C 1))"}) {
    window.rtfInp->setPlainText(QString::fromUtf8(input));
    window.rtfInp->moveCursor(QTextCursor::End);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(window.rtfInp, &enter);
  }
  window.showObjects();
  ql::ObjectList* list = &window.objectList();
  // The third row from the end: with 10 rows, row 7.
  list->setCurRow(list->RowCount() - 3);
  list->setCurCol(0);
  bool ok = shoot(&window, argv[1]);
  window.showObjects();
  window.configDialog().show();
  // shoot stands left of && so that this picture is taken even after a failed one.
  ok = shoot(&window.configDialog(), argv[2]) && ok;
  if (argc > 3) {
    window.configDialog().hide();
    ql::AskStartDialog builder(m, &window);
    builder.prepare();
    builder.show();
    ok = shoot(&builder, argv[3]) && ok;
  }
  // host is destroyed before window and m, so the machine must stop pointing at it.
  m.host = m.ownHost.get();
  return ok ? 0 : 1;
}
