/*
 * Brings a machine to its working state from its settings. Each entry point gathers the settings
 * its own way, overrides some of them and hands over to startMachine, which empties the tables,
 * makes the system atoms and loads the library. The settings must be final by then, since they
 * size the tables and decide on journal and library. Echo is off throughout and switched on at the
 * end.
 */
#include "startup/init.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/journal.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "numeric/math.h"
#include "platform/paths.h"
#include "startup/config.h"
#include "startup/control.h"
#include "startup/version.h"
#include "system/comobjects.h"
#include "text/blobs.h"

namespace ql {

namespace {

// The BLOB and COM tables take their sizes from the settings, so this must follow the reading of
// the configuration.
void emptyTables(Machine& m) {
  m.lexemes = LexemeTable();
  m.objStack.clear();
  ClearLoopStack(m);
  ClearFuncStack(m);
  m.statTable.clear();
  blobTable(m).renew(m.settings.nBlo);
  comObjectTable(m).renew(m.settings.nCom);
}

void setVersion(Machine& m) {
  Text caption = versionText();
  m.host->setCaption(caption);
  assign(m.ver->value, MakeString(m, caption));
}

// The library loads as (RDS "<file>"), built as data; only its report, or
// with the echo on its result, is shown, never an error.
void loadLibrary(Machine& m) {
  Host& host = *m.host;
  m.settings.lib = libraryPath(m.settings.lib);
  const Text& lib = m.settings.lib;
  if (lib.empty()) return;
  std::error_code ignored;
  const bool server = m.program == Server;  // the server reports in its response text
  if (!std::filesystem::is_regular_file(programPath(lib), ignored)) {
    if (server) m.respText += u"Библиотека " + lib + u" не найдена!\n";
    else host.message(u"Библиотека " + lib + u" не найдена!");
    return;
  }
  m.clearFlags();
  auto start = std::chrono::steady_clock::now();
  m.topExpr = m.cons(MakeAtom(m, u"RDS"), m.cons(MakeString(m, lib), nullptr).get());
  m.topResult = guardedEval(m, m.topExpr.get());
  m.lastEvalSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A note takes the place of the result. The server reports the result whatever the echo;
  // elsewhere it appears only if the echo, off during start, was switched on while the library
  // loaded.
  if (server && !m.noteText.empty()) m.respText += u";; " + m.noteText + u"\n";
  else if (server) m.respText += u"\n==> " + ExprToStr(m, m.topResult.get()) + u"\n";
  else if (!m.noteText.empty()) host.appendOutput(u"\n;; " + m.noteText + u"\n");
  else if (m.echoFlag) host.appendOutput(u"\n==> " + ExprToStr(m, m.topResult.get()) + u"\n");
  host.refreshStatus(0);
  host.revealOutput();
  host.pump();
  m.topExpr = nullptr;
  m.topResult = nullptr;
  m.clearFlags();
  m.noteText.clear();
}

}  // namespace

// The added blank pushes out the last word, and runs of blanks make no empty words: "a  b" gives
// "", "a" and "b". A tab stays part of its word.
std::vector<Text> splitCommandLine(TextView cmdLine) {
  std::vector<Text> words{Text()};
  Text word;
  for (char16_t c : Text(cmdLine) + u" ") {
    if (c != u' ') word.push_back(c);
    else if (!word.empty()) words.push_back(std::exchange(word, Text()));
  }
  return words;
}

namespace {

// Everything after the settings are read.
void startMachine(Machine& m) {
  Host& host = *m.host;
  emptyTables(m);
  if (m.settings.log && !openJournal(m))
    host.message(u"Не удалось открыть журнал " + fromUtf8(journalPath().string()));
  m.cmdArgs = splitCommandLine(m.settings.cmdLine);
  m.workingHome = fromUtf8(homeFolder().string());
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  seedRnd(m, tm.tm_sec);
  // Must come before setVersion, which stores into the version atom, and before the library, whose
  // code needs the builtins.
  m.createSystemAtoms();
  setVersion(m);
  loadLibrary(m);
  m.echoFlag = true;
  host.settingsInForce(m.settings);
}

}  // namespace

void InitLisp(Machine& m) {
  Host& host = *m.host;
  m.echoFlag = false;
  if (loadConfig(configFilePath(), Desktop, m.settings, [&host](TextView text) { host.message(text); }))
    host.styleBoxes(m.settings.inputStyle, m.settings.outputStyle);
  startMachine(m);
}

void InitLispServer(Machine& m, const std::filesystem::path& serverHome) {
  Host& host = *m.host;
  m.program = Server;
  m.echoFlag = false;
  m.timeLimitNote = u"Допустимое время вычислений истекло";
  m.settings = Settings();
  if (!serverHome.empty())
    loadConfig(serverHome / "quillaneD.ini", Server, m.settings, [&host](TextView text) { host.message(text); });
  // Set after the configuration is read, so the file cannot switch the journal on. The response
  // text is emptied before startMachine, so the library's report stays in it.
  m.settings.log = false;
  m.respText.clear();
  startMachine(m);
  // startMachine has just set this to the home folder, so clearing it any earlier would have no
  // effect.
  m.workingHome.clear();
}

void InitProgram(Machine& m, TextView configText) {
  m.echoFlag = false;
  m.settings = Settings();
  readConfig(ConfigText(configText), Desktop, m.settings, [](TextView) {});
  m.settings.log = false;
  // With no library named, loadLibrary returns at once, whatever the configuration text said.
  m.settings.lib.clear();
  startMachine(m);
}

}  // namespace ql
