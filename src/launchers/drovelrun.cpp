/*
 * Runs one script file through the engine server and turns the outcome into boxes, protocol lines
 * and an exit code. runDrovel checks the words, reads the script and the options, creates the
 * server and lets setUp pass it the folder, arguments and time limit. ScriptRun then gathers lines
 * into statements and evaluates each as soon as it is complete. How the run ended decides who
 * speaks last: a failure has already been reported and the server released, a quiet end has shown
 * its box, and a normal end may still need one.
 */
#include "launchers/drovelrun.h"

#include <algorithm>
#include <filesystem>

#include "launchers/protocol.h"
#include "launchers/statements.h"
#include "platform/textfile.h"

namespace ql::launchers {

using automation::Variant;

namespace {

const std::string Usage = "Запуск:\n\nDROVEL имя_файла [-o имя_протокола] [-t время] [-a]";

// A time limit of 0 means none was given, and setUp then sends none.
struct Options {
  int32_t timeLimit = 0;
  bool closingMessage = true;
};

// Home folder and argument 0: the script's folder when the path names one
// (the launcher moves there too), else the current folder.
bool setUp(LispServer& server, const std::string& script, const std::vector<std::string>& words,
           const Options& options) {
  std::error_code ignored;
  const std::size_t slash = script.rfind('/');
  bool done;
  if (slash != std::string::npos) {
    // A script directly under the root, such as "/a.lsp", has its slash at 0; the substring would
    // be empty, so "/" is named outright.
    const std::string folder = slash == 0 ? "/" : script.substr(0, slash);
    // The absolute path is worked out before the move, while a relative folder still refers to the
    // old current folder.
    const std::string home = std::filesystem::absolute(folder, ignored).string();
    std::filesystem::current_path(home, ignored);
    done = server.call("Set_HomeDir", {Variant::ofString(home)}) &&
           server.call("Set_Argv", {Variant::ofShort(0), Variant::ofString(script)});
  } else {
    const std::string current = std::filesystem::current_path(ignored).string();
    done = server.call("Set_HomeDir", {Variant::ofString(current)}) &&
           server.call("Set_Argv", {Variant::ofShort(0), Variant::ofString(current + "/" + script)});
  }
  // The count covers the script's own word. For "a.lsp -s" it is 2: argument 0 is the script's
  // path, 1 is "a.lsp" and 2 is "-s".
  if (!done || !server.call("Set_Argc", {Variant::ofShort(int16_t(words.size()))})) return false;
  for (std::size_t k = 0; k < words.size(); ++k)
    if (!server.call("Set_Argv", {Variant::ofShort(int16_t(k + 1)), Variant::ofString(words[k])})) return false;
  return options.timeLimit == 0 || server.call("Set_time", {Variant::ofInt(options.timeLimit)});
}

// Changes only a to z, so the bytes of other UTF-8 letters stay whole.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
  return text;
}

// Owns the lines and the script's name but only refers to the protocol, server and windows, which
// must outlive it.
class ScriptRun {
 public:
  ScriptRun(std::vector<std::string> lines, std::string script, Protocol& protocol, LispServer& server,
            LauncherWindows& windows)
      : lines_(std::move(lines)), script_(std::move(script)), protocol_(protocol), server_(server),
        windows_(windows) {}

  // Runs the statements: to their end or EXIT (Normal), to a box that ends
  // the run (Quiet), or to the error report (Failed).
  enum class End { Normal, Quiet, Failed };
  // An EXIT also comes back as Normal; finished_ is what tells it from an ordinary statement and
  // stops the loop. Text left incomplete at the end of the lines stays in statement_ for the
  // caller to inspect.
  End run() {
    std::string line;
    while (nextScriptLine(line)) {
      if (!statement_.add(line)) continue;
      const End end = evaluate();
      if (end != End::Normal || finished_) return end;
    }
    return End::Normal;
  }
  const StatementAssembly& statement() const { return statement_; }
  int exitCode() const { return exitCode_; }

 private:
  bool nextScriptLine(std::string& out) {
    while (next_ < lines_.size()) {
      const std::string& raw = lines_[next_++];
      // The protocol gets the raw line before blanks are dropped, so empty lines are numbered too.
      if (protocol_.on()) protocol_.numbered(raw);
      const std::string_view line = trimBlanks(raw);
      if (line.empty()) continue;
      out = cutComment(line);
      return true;
    }
    return false;
  }

  // The report also releases the server, so no further call may follow; the run has to end here.
  End failed() {
    exitCode_ = reportCallFailure(windows_, server_);
    return End::Failed;
  }

  // Asks in a fixed order: did the call work, did the evaluation succeed, did the script
  // terminate, and only then what was the answer. Each failed call leads to the error report.
  End evaluate() {
    bool success = false, terminated = false;
    if (!server_.call("SEval", {Variant::ofString(statement_.text())}) || !server_.flag("Get_FlgSucc", success))
      return failed();
    if (!success) {
      std::string response;
      if (!server_.text("Get_Resp", 0, response)) return failed();
      exitCode_ = reportLauncherError(windows_, server_, 91, response, "ERRSTATE");
      return End::Failed;
    }
    if (!server_.flag("Get_FlgTerm", terminated)) return failed();
    // Cleared before the termination test, so that after an EXIT runDrovel finds no leftover text
    // to report as unbalanced.
    statement_.clear();
    if (terminated) {
      finished_ = true;
      return End::Normal;
    }
    Answer a;
    if (!server_.answer(0, a)) return failed();
    if (protocol_.on()) {
      protocol_.line(std::string(80, '<'));
      protocol_.line("");
    }
    // An error message is looked at before the response's state, and this statement's output and
    // statistics then stay out of the protocol.
    if (!a.errorMessage.empty()) {
      protocol_.scriptText(a.errorMessage);
      windows_.box("Ошибка!\n" + a.errorMessage + "\n");
      return End::Quiet;
    }
    const std::string state = upper(a.response);
    if (state == "STOPSTATE") {
      windows_.box("Скрипт " + script_ + " остановлен функцией STOP");
      return End::Quiet;
    }
    if (state == "BRKSTATE") {
      windows_.box("Истекло допустимое время выполнения скрипта " + script_);
      return End::Quiet;
    }
    if (protocol_.on()) {
      if (!a.output.empty()) protocol_.scriptText(a.output);
      if (!a.sysMessage.empty()) protocol_.scriptText(a.sysMessage);
      protocol_.scriptText(a.response);
      protocol_.scriptText(a.statistics);
      protocol_.line(std::string(80, '>'));
    }
    return End::Normal;
  }

  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string script_;
  Protocol& protocol_;
  LispServer& server_;
  LauncherWindows& windows_;
  StatementAssembly statement_;
  bool finished_ = false;
  // Changes only when an error report is made.
  int exitCode_ = RunEnded;
};

}  // namespace

// "lisp/a.lsp" gives "a.lsp"; a path without a slash comes back whole.
std::string scriptFileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int runDrovel(const std::vector<std::string>& words, LauncherWindows& windows) {
  if (words.empty()) {
    windows.box(Usage);
    return RunFailed;
  }
  if (words.size() > MaxWords) {
    windows.box(tooManyWordsText());
    return RunFailed;
  }
  std::string script = words[0];
  // Quotes are removed only from this copy; the words handed to the engine keep them.
  std::erase(script, '"');
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(script, ignored)) {
    windows.box("Файл " + script + " не найден!");
    return RunFailed;
  }
  Text content;
  if (!readTextFile(script, content)) {
    windows.box("Не удается прочитать файл " + script);
    return RunFailed;
  }
  Protocol protocol;
  Options options;
  // The scan passes every word here, the script's name and option values included, so "-s" counts
  // wherever it stands.
  const OptionScan scan{"",
                        [&] {
                          protocol.line("");
                          protocol.line(startLine());
                        },
                        [&](const std::string& word) {
                          if (word == "-s") options.closingMessage = false;
                        }};
  if (!scanOptions(words, protocol, options.timeLimit, windows, scan)) return RunFailed;
  LispServer server;
  if (!server.create()) {
    windows.box(serverFailureText(server.failure()));
    return RunFailed;
  }
  if (!setUp(server, script, words, options)) return reportCallFailure(windows, server);

  ScriptRun run(splitLines(toUtf8(content)), script, protocol, server, windows);
  const ScriptRun::End end = run.run();
  // The server is already released on this path, hence the return before the release below.
  if (end == ScriptRun::End::Failed) return run.exitCode();
  if (end == ScriptRun::End::Normal) {
    // Anything still held when the lines ran out never became a complete statement; its text is
    // shown in place of the closing message, even under "-s".
    if (!run.statement().blank())
      windows.box("Нарушен баланс скобок:\n" + run.statement().text());
    else if (options.closingMessage)
      windows.box("Скрипт " + scriptFileName(script) + " завершен");
  }
  server.release();
  if (protocol.on()) {
    protocol.line(endLine());
    protocol.line("");
  }
  return RunEnded;
}

}  // namespace ql::launchers
