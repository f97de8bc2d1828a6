#include "ide/startup.h"

#include <QAction>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "platform/paths.h"
#include "startup/init.h"
#include "ide/textbox.h"
#include "ide/winpos.h"

namespace ql {

void Main(MainWindow& window, Machine& m, TextView commandLine) {
  placeMainWindow(window);
  window.show();
  window.activateWindow();
  m.host->pump();
  InitLisp(m);
  window.ShowP(0);
  if (!commandLine.empty()) loadCommandFile(window, m, commandLine);
  window.mnuLog.action->setChecked(m.journal != nullptr);
  window.rtfInp->setFocus();  // the user types into the input box first
}

void loadCommandFile(MainWindow& window, Machine& m, TextView name) {
  Text path = fromUtf8(programPath(name).string());
  Ref args = m.cons(MakeString(m, path), nullptr);
  callBuiltin(m, u"RDS", args.get());
  // What went wrong is shown, since no input follows to report it.
  if (m.errFlag) m.host->appendOutput(u"\n" + m.errText + u"\n");
  m.clearFlags();
  m.busyFlag = false;
  window.ShowP(0);
  window.flgCmdFile = true;
}

}  // namespace ql
