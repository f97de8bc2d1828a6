// The switches and the Lisp-text commands of the main window: the echo,
// the call statistics, the dump trace and the journal on and off, the dump
// viewer, the executable builder's command, and Open, Save and garbage
// collection, which evaluate their
// builtin's call themselves, outside the read-eval-print cycle (no echo,
// history, journal, statistics, time limit or automatic collection). A
// chosen file name reaches Lisp only as a string atom inside the call that
// is built as data, so no name can add code of its own.
#include <QAction>
#include <QTextCursor>
#include <chrono>
#include <filesystem>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/journal.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "core/reader.h"
#include "gui/units.h"
#include "ide/askstart.h"
#include "ide/mainwindow.h"
#include "ide/textbox.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "startup/control.h"
#include "startup/image.h"

namespace ql {

namespace {

using Clock = std::chrono::steady_clock;

constexpr TextView OpenFilter =
    u"Файлы LISP(*.lsp)|*.lsp|Файлы LISP(*.li)|*.li|Файлы LISP(*.l)|*.l|Файлы образов(*.tvo)|*.tvo";
constexpr TextView SaveFilter = u"Файлы LISP(*.lsp)|*.lsp|Файлы образов(*.tvo)|*.tvo";
constexpr TextView DumpFilter = u"Файлы DUMP|*.dmp";
constexpr TextView DumpTitle = u"Выбор DUMP-файла";

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

Text homeText() { return fromUtf8(homeFolder().string()); }

void flipMark(Command& c) { c.action->setChecked(!c.action->isChecked()); }

// The folder part of a chosen name; `folder` is kept when there is none.
void keepFolder(Text& folder, TextView name) {
  std::size_t slash = name.rfind(u'/');
  if (slash != TextView::npos) folder = name.substr(0, slash);
}

// A workspace image's name ends in ".tvo", in any letter case.
bool isImageName(TextView name) {
  return name.size() >= 4 && toUpper(name.substr(name.size() - 4)) == u".TVO";
}

// (NAME "text") as data: the builtin's atom and a string atom.
Ref callWithString(Machine& m, TextView name, TextView text) {
  Ref args = m.cons(MakeString(m, text), nullptr);
  return m.cons(MakeAtom(m, name), args.get());
}

}  // namespace

// ---- switches ----

void MainWindow::switchEcho() {
  if (m_.busyFlag) return;
  m_.echoFlag = !m_.echoFlag;
  flipMark(mnuEcho);
  ShowP(0);
}

void MainWindow::switchStatistics() {
  if (m_.busyFlag) return;
  m_.statFlag = !m_.statFlag;
  flipMark(mnuStat);
  ShowP(0);
}

// The check mark, not the trace's flag, tells which way the switch goes.
void MainWindow::switchDump() {
  if (m_.busyFlag) return;
  if (mnuDump.action->isChecked()) {
    dumpOff(m_);
  } else {
    // The trace is appended to the file chosen, which may be a new one.
    Text name = m_.host->chooseSaveFile(DumpFilter, homeText(), DumpTitle);
    m_.host->repaint();
    m_.host->pump();
    if (name.empty() || !openDumpFile(name)) {
      m_.busyFlag = false;
      dumpOff(m_);
    } else {
      mnuDump.action->setChecked(true);
    }
  }
  ShowP(0);
}

bool MainWindow::openDumpFile(TextView name) {
  Text path = fromUtf8(programPath(name).string());
  if (m_.dump.file) std::fclose(m_.dump.file);
  m_.dump.file = std::fopen(toUtf8(path).c_str(), "a");
  if (!m_.dump.file) {
    m_.host->message(u"Не удалось открыть файл " + path);
    return false;
  }
  writeDumpBlock(m_, dateTimeStamp());
  m_.dump.fileName = path;
  m_.dumpOn = true;
  return true;
}

// Works also while an evaluation runs.
void MainWindow::switchJournal() {
  flipMark(mnuLog);
  if (m_.journal) {
    closeJournal(m_);
  } else if (!openJournal(m_)) {
    mnuLog.action->setChecked(false);
    m_.host->message(u"Не удалось открыть журнал " + fromUtf8(journalPath().string()));
  }
  ShowP(0);
}

// ---- the dump viewer ----

// A trace that is on pauses while its file is read whole, and goes on into
// the same file afterwards.
void MainWindow::showDumps() {
  if (m_.busyFlag) return;
  if (rtfTrace->isVisible()) {
    rtfTrace->hide();
    rtfInp->show();
    ToggleViewMode(3);
    return;
  }
  bool tracing = m_.dumpOn && m_.dump.file;
  if (tracing) {
    std::fclose(m_.dump.file);
    m_.dump.file = nullptr;
  }
  viewDumpFile();
  if (tracing) m_.dump.file = std::fopen(toUtf8(m_.dump.fileName).c_str(), "a");
}

void MainWindow::viewDumpFile() {
  Text name = m_.host->chooseOpenFile(DumpFilter, homeText(), DumpTitle);
  m_.host->repaint();
  m_.host->pump();
  if (name.empty()) return;
  std::filesystem::path path = programPath(name);
  Text trace;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored) || !readTextFile(path, trace)) {
    m_.host->message(u"Файл " + fromUtf8(path.string()) + u" не найден!");
    return;
  }
  rtfTrace->setPlainText(qs(trace));
  rtfTrace->show();
  rtfTrace->raise();
  rtfInp->hide();
  ToggleViewMode(3);
  ShowP(0);
}

// ---- commands that evaluate ----

void MainWindow::evaluateCall(Ref call) {
  m_.topExpr = std::move(call);
  m_.topResult = nullptr;
  m_.topResult = guardedEval(m_, m_.topExpr.get());
}

// The command's note; without one, while the echo is on, its result.
void MainWindow::reportCommand(TextView arrow) {
  if (!m_.noteText.empty())
    appendOutput(u"\n;; " + m_.noteText + u"\n");
  else if (m_.echoFlag)
    appendOutput(u"\n" + Text(arrow) + ExprToStr(m_, m_.topResult.get()) + u"\n");
}

void MainWindow::settleAfterCommand() {
  ShowP(0);
  revealOutput();
  m_.host->pump();
  rtfInp->setFocus();
  rtfInp->moveCursor(QTextCursor::Start);
  m_.host->pump();
}

void MainWindow::openLispFile() {
  if (m_.busyFlag) return;
  if (openFolder.empty()) openFolder = homeText();
  Text name = m_.host->chooseOpenFile(OpenFilter, openFolder, u"Выбор LISP-файла");
  if (name.empty()) return;
  keepFolder(openFolder, name);
  if (isImageName(name)) {
    ReadImage(m_, name);
    button(16).want(m_.globCount > 0);
    settleAfterCommand();
    m_.noteText.clear();
    return;
  }
  m_.topExpr = nullptr;
  m_.errFlag = false;
  Clock::time_point start = Clock::now();
  evaluateCall(callWithString(m_, u"RDS", name));
  if (m_.isNil(m_.topResult.get())) return;
  m_.lastEvalSeconds = secondsSince(start);
  reportCommand(u" ==> ");
  settleAfterCommand();
  m_.noteText.clear();
}

void MainWindow::saveState() {
  if (m_.busyFlag) return;
  Text name = m_.host->chooseSaveFile(SaveFilter, saveFolder, u"Выбор файла для сохранения");
  keepFolder(saveFolder, name);
  if (name.empty()) return;
  m_.topExpr = nullptr;
  m_.errFlag = false;
  Clock::time_point start = Clock::now();
  evaluateCall(callWithString(m_, isImageName(name) ? u"WRITEIMAGE" : u"WRS", name));
  if (!m_.isNil(m_.topResult.get())) {
    m_.lastEvalSeconds = secondsSince(start);
    reportCommand(u"==> ");
  }
  settleAfterCommand();
  m_.noteText.clear();
  m_.busyFlag = false;
}

// The collector's note stays for the next input to clear.
void MainWindow::garbageCollection() {
  if (m_.busyFlag) return;
  m_.topExpr = nullptr;
  m_.errFlag = false;
  Clock::time_point start = Clock::now();
  evaluateCall(ReadExpr(m_, u"(GC)"));
  m_.busyFlag = false;
  m_.lastEvalSeconds = secondsSince(start);
  reportCommand(u" ==> ");
  settleAfterCommand();
  m_.topExpr = nullptr;
  m_.topResult = nullptr;
}

// Without a stub nothing can be built: the command goes grey, silently.
void MainWindow::makeExe() {
  if (stubPath().empty()) {
    button(22).want(false);
    mnuMakeExe.want(false);
    return;
  }
  if (!frmAskStart) frmAskStart = new AskStartDialog(m_, this);
  frmAskStart->prepare();
  frmAskStart->exec();
  if (frmAskStart->flgConfirm) buildExecutable(m_, frmAskStart->request());
}

}  // namespace ql
