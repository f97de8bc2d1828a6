// pellion, the automation server: the whole interpreter lent to another
// program. "/RegServer" and "/unregserver" write or remove the class's rows
// in the registry store. Started by a client with "-Embedding", it serves
// one clsLisp on its end of the socket (fd 3) and ends, closing what Lisp
// left open, when the client lets go of the object or goes away.
#include <QApplication>
#include <cstdlib>
#include <memory>

#include "core/resources.h"
#include "gui/qthost.h"
#include "platform/automation/classes.h"
#include "platform/process.h"
#include "platform/stack.h"
#include "server/clslisp.h"
#include "server/home.h"

namespace {

// The one interpreter of the process, made with the first object. Without a
// display the windows live on Qt's offscreen platform, so console scripts
// need no desktop.
struct Interpreter {
  explicit Interpreter(int& argc, char** argv) : app((useOffscreenWithoutDisplay(), argc), argv) {
    QApplication::setApplicationName(QStringLiteral("Quillane"));
    QApplication::setQuitOnLastWindowClosed(false);
    ql::loadQtTranslations();
    m.host = &host;
    ql::automation::setWaitPump([this] { host.pump(); });
  }
  ~Interpreter() {
    ql::automation::setWaitPump(nullptr);
    if (m.dump.file) std::fclose(m.dump.file);
    m.dump.file = nullptr;
    ql::closeResources(m, false);
    m.host = m.ownHost.get();
  }
  static void useOffscreenWithoutDisplay() {
    if (!ql::hasDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  QApplication app;
  ql::Machine m{ql::serverOmits};
  ql::ServerHost host{m};
};

}  // namespace

static int run(int argc, char** argv) {
  std::unique_ptr<Interpreter> interpreter;
  const ql::automation::ServerClass cls{ql::ServerProgId, ql::ServerClsid, true, {}, {}};
  return ql::automation::serverMain(argc, argv, cls, [&]() -> ql::automation::ObjectRef {
    if (interpreter) return nullptr;  // one interpreter, one object
    interpreter = std::make_unique<Interpreter>(argc, argv);
    return std::make_shared<ql::ClsLisp>(interpreter->m);
  });
}

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) {
  ql::silenceQtMessages();  // the clients' consoles show only what Lisp writes
  return ql::runOnLargeStack(run, argc, argv);
}
