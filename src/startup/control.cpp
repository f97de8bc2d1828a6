/*
 * Implements the builtins that stop or leave the program and switch its journal and dump file,
 * plus the file helpers behind them. The open files live in the Machine: m.journal for the
 * journal, m.dump.file and m.dumpOn for the dump. The builtins keep these in step with the host,
 * which is told of each successful switch so that it can update its display.
 */
#include "startup/control.h"

#include <cerrno>
#include <utility>

#include "core/handlers.h"
#include "core/journal.h"
#include "core/resources.h"
#include "core/stringatoms.h"
#include "platform/failures.h"
#include "platform/paths.h"

namespace ql {

namespace {

// Accepts null and returns false for it, and looks at the atom's class directly, so an atom of
// another class is refused.
bool isExactString(Obj* x) { return x && x->isAtom() && asAtom(x)->cls == Cls::String; }

// ---- builtins ----

Ref lspStopStar(Machine& m, Obj* args) {
  if (hasArg(args, 0)) {
    if (!isExactString(first(args))) return m.fail(u"STOP: Параметр должен быть строкой");
    m.host->message(atomText(asAtom(first(args))));
  }
  // The flag outlives this call: loops such as the one in READ test it to end their wait.
  m.stopFlag = true;
  return m.stopState;
}

Ref lspExit(Machine& m, Obj* args) {
  bool withText = hasArg(args, 0);
  // Checked before anything is closed, so a wrong argument leaves the program running with its
  // files intact.
  if (withText && !isExactString(first(args))) return m.fail(u"EXIT: Параметр должен быть строкой");
  closeDumpFile(m);
  if (withText) m.host->message(atomText(asAtom(first(args))));
  m.host->saveWindowPosition();
  closeResources(m, false);
  closeJournal(m);
  m.host->endProgram();
  return m.nil;
}

Ref lspLogStar(Machine& m, Obj*) {
  // Nil means the journal was already open; t is returned just for a real switch.
  if (m.journal) return m.nil;
  if (!openJournal(m))
    return m.fail(u"LOG*: Не удалось открыть журнал " + fromUtf8(journalPath().string()));
  m.host->onJournalSwitched(true);
  m.host->refreshStatus(0);
  return m.t;
}

Ref lspUnlogStar(Machine& m, Obj*) {
  if (!m.journal) return m.nil;
  closeJournal(m);
  m.host->onJournalSwitched(false);
  m.host->refreshStatus(0);
  return m.t;
}

// A name without a dot gets ".dmp"; an extension of up to three letters
// becomes "dmp"; a dot further from the end, even in a folder's name,
// leaves the name as it is.
Text dumpFileName(TextView name) {
  std::size_t dot = name.rfind(u'.');
  if (dot == TextView::npos) return Text(name) + u".dmp";
  // "run.txt" has its dot at 3 and size 7, so 3 + 4 >= 7 holds and it becomes "run.dmp".
  // "run.lisp" has size 8 and stays unchanged.
  if (dot + 4 >= name.size()) return Text(name.substr(0, dot + 1)) + u"dmp";
  return Text(name);
}

Ref lspDumpStar(Machine& m, Obj* args) {
  Text name;
  if (!hasArg(args, 0) && m.program == Server) return m.fail(u"DUMP*: Опущено имя файла");
  if (!hasArg(args, 0)) {
    name = m.host->chooseOpenFile(u"Файлы DUMP|*.dmp", fromUtf8(homeFolder().string()),
                                  u"Выбор DUMP-файла");
    m.dump.all = false;
  } else {
    if (!isStringAtom(first(args))) {
      m.fail(u"DUMP*: Аргумент должен быть строкового типа");
      return m.nil;
    }
    name = dumpFileName(stringText(first(args)));
    // The mere presence of a second argument sets this; its value is not looked at.
    m.dump.all = hasArg(args, 1);
  }
  m.host->repaint();
  m.host->pump();
  // A cancelled choice returns before the current dump file is closed, so that file stays open.
  if (name.empty()) return m.nil;
  Text path = fromUtf8(lispFilePath(m, name).string());
  closeDumpFile(m);
  m.dumpOn = false;
  // Append mode keeps what earlier dumps wrote to the same file.
  m.dump.file = isWholePath(toUtf8(path)) ? std::fopen(toUtf8(path).c_str(), "a") : nullptr;
  if (!m.dump.file) {
    m.dump.fileName.clear();
    m.host->onDumpSwitched(false);
    return m.fail(u"DUMP*: Не удалось открыть файл " + path);
  }
  m.dump.fileName = path;
  writeDumpBlock(m, dateTimeStamp() + u" Начало...");
  if (!m.dump.file) return m.nil;  // it refused the block, and the user was told
  m.dumpOn = true;
  m.host->onDumpSwitched(true);
  m.host->refreshStatus(0);
  return m.t;
}

const Binding controlBindings[] = {
    {u"STOP*", lspStopStar},   {u"EXIT", lspExit},     {u"LOG*", lspLogStar},
    {u"UNLOG*", lspUnlogStar}, {u"DUMP*", lspDumpStar},
};

}  // namespace

// On the server, a name with a slash is used as it stands, and a bare one goes below workingHome
// if that is set.
std::filesystem::path lispFilePath(Machine& m, TextView name) {
  if (m.program != Server) return programPath(name);
  if (name.find(u'/') != TextView::npos || m.workingHome.empty()) return toUtf8(name);
  return std::filesystem::path(toUtf8(m.workingHome)) / toUtf8(name);
}

// Calling this with the journal open is harmless: it returns true and writes no second opening
// line.
bool openJournal(Machine& m) {
  if (m.journal) return true;
  m.journal = std::fopen(journalPath().c_str(), "a");
  if (!m.journal) return false;
  journalLine(m, u"Журнал открыт");
  return true;
}

void closeJournal(Machine& m) {
  journalLine(m, u"Журнал закрыт");
  // The exchange clears m.journal before the file is closed, so the Machine never holds a closed
  // handle. The result matters because fclose writes out buffered text and may be the first call
  // to notice a full disk.
  if (m.journal && std::fclose(std::exchange(m.journal, nullptr)) != 0)
    m.host->message(writeFailureMessage(fromUtf8(journalPath().string()), failureNumber(errno)));
}

void writeDumpBlock(Machine& m, TextView line) {
  if (!m.dump.file) return;
  // The file is tested again before each of the five lines, so the rest is skipped once a failure
  // has taken it away.
  for (TextView l : {TextView(), TextView(u"***"), line, TextView(u"***"), TextView()})
    if (m.dump.file && !writeLine(m.dump.file, l)) dumpWriteFailed(m);
}

extern const std::span<const Binding> controlTable = controlBindings;

}  // namespace ql
