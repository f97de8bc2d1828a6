// quillane-stub: the runtime a built program starts from. It reads the
// payload appended to its own file, takes the program's settings, evaluates
// each definition and then the start expression under the time limit.
// Output goes to standard output, an error's message to standard error
// (status 1). With fStart the output also shows in a window titled with the
// program's caption, and the program ends when that window is closed.
#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "core/eval.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "core/reader.h"
#include "gui/qthost.h"
#include "ide/stub/payload.h"
#include "platform/stack.h"
#include "session/toplevel.h"
#include "startup/init.h"

namespace ql {
namespace {

void writeTo(std::FILE* stream, TextView text) {
  const std::string bytes = toUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

class OutputWindow : public QPlainTextEdit {
 public:
  bool closed = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    closed = true;
    QPlainTextEdit::closeEvent(e);
  }
};

class StubHost : public QtHost {
 public:
  StubHost(Machine& m, bool onScreen) : m_(m), onScreen_(onScreen) {}
  void showWindow(TextView caption) {
    window_ = std::make_unique<OutputWindow>();
    window_->setReadOnly(true);
    window_->setWindowTitle(QString::fromStdU16String(Text(caption)));
    window_->resize(640, 400);
    window_->show();
  }
  OutputWindow* window() const { return window_.get(); }
  bool onScreen() const { return onScreen_; }

  void appendOutput(TextView text) override {
    writeTo(stdout, text);
    if (window_) {
      window_->moveCursor(QTextCursor::End);
      window_->insertPlainText(QString::fromStdU16String(Text(text)));
    }
  }
  // Without a screen no box can be answered: messages go to standard error.
  void message(TextView text) override {
    if (onScreen_) QtHost::message(text);
    else writeTo(stderr, Text(text) + u"\n");
  }
  bool askYesNo(TextView question) override { return onScreen_ && QtHost::askYesNo(question); }
  Text inputBox(TextView prompt) override { return onScreen_ ? QtHost::inputBox(prompt) : Text(); }
  Machine* machine() const override { return &m_; }
  QWidget* mainWindow() const override { return window_.get(); }

 private:
  Machine& m_;
  bool onScreen_;
  std::unique_ptr<OutputWindow> window_;
};

std::vector<uint8_t> ownFile() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ten parameters as lines of the configuration file.
Text configText(const ExeProgram& p) {
  Text text;
  for (std::size_t i = 0; i < ExeParameterCount; ++i) text += ExeParameterKeys[i] + p.parameters[i] + u"\n";
  return text;
}

// Evaluates one text; false, with the message on standard error (and in the
// window), when it fails or runs out of time.
bool evaluate(Machine& m, StubHost& host, TextView text, bool timed) {
  ClearLoopStack(m);
  ClearFuncStack(m);
  m.progSignal = m.loopSignal = 0;
  m.clearFlags();
  m.errText.clear();
  m.noteText.clear();
  m.pendingOutput.clear();
  Ref expr = ReadExpr(m, scanInput(text).readerText);
  if (!m.errFlag) {
    if (timed) m.startTimeLimit();
    Ref result = guardedEval(m, expr.get());
    m.stopTimeLimit();
  }
  if (!m.pendingOutput.empty()) host.appendOutput(std::exchange(m.pendingOutput, Text()));
  if (!m.anyFlag()) return true;
  Text failure = m.errFlag ? m.errText : !m.noteText.empty() ? m.noteText.substr(m.noteText.find_first_not_of(u"; ")) : Text(u"Прервано");
  writeTo(stderr, failure + u"\n");
  if (host.window()) host.window()->appendPlainText(QString::fromStdU16String(failure));
  return false;
}

int run(Machine& m, StubHost& host, const ExeProgram& p) {
  InitProgram(m, configText(p));
  if (p.showWindow) host.showWindow(p.caption);
  bool ok = true;
  for (const Text& d : p.definitions)
    if (!(ok = evaluate(m, host, d, false))) break;
  if (ok) ok = evaluate(m, host, p.start, true);
  if (p.reportEnd) host.message(u"Выполнение программы завершено.");
  if (host.window() && host.onScreen())
    while (!host.window()->closed && host.window()->isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace ql

namespace {

int runStub(int argc, char** argv) {
  const std::vector<uint8_t> file = ql::ownFile();
  const std::optional<ql::ExeProgram> program = ql::readExeProgram(file);
  if (!program) {
    std::fputs("quillane-stub: в файле нет программы Quillane\n", stderr);
    return 2;
  }
  const bool onScreen = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (!onScreen && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillane"));
  ql::loadQtTranslations();
  ql::Machine m;
  ql::StubHost host(m, onScreen && QGuiApplication::platformName() != QStringLiteral("offscreen"));
  m.host = &host;
  const int status = ql::run(m, host, *program);
  m.host = m.ownHost.get();
  return status;
}

}  // namespace

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) { return ql::runOnLargeStack(runStub, argc, argv); }
