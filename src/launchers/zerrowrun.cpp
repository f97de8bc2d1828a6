/*
 * Runs a script from standard input against the engine server and prints the answers. runZerrow()
 * scans the options, creates the server, passes it the arguments and the input object, and then
 * lets ConsoleRun loop: read a line, add it to the statement, evaluate it once complete, fetch and
 * write the answer. The loop and the server share one ConsoleInput, so a line read by either is
 * gone for the other. Standard output carries the statements' output texts; responses, messages,
 * statistics and the banner go to the error stream. A failed server call ends the run with an
 * error report.
 */
#include "launchers/zerrowrun.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "launchers/launcher.h"
#include "launchers/protocol.h"
#include "launchers/statements.h"

namespace ql::launchers {

using automation::Variant;

namespace {

constexpr int32_t InputPastEnd = 62;
const char* const Title = "Quillane script interpreter";

// The console attributes as terminal colours.
enum class Colour { Default, Response, Output, System, Error, Statistics };
const char* sgr(Colour c) {
  switch (c) {
    case Colour::Default: return "\033[0;97m";
    case Colour::Response: return "\033[0;92m";
    case Colour::Output: return "\033[0;96m";
    case Colour::System: return "\033[0;93m";
    case Colour::Error: return "\033[0;91m";
    case Colour::Statistics: return "\033[0;37m";
  }
  return "";
}

// The standard streams with their colours and the output code page; the
// boxes of the program are lines on the error stream.
class Console : public LauncherWindows {
 public:
  explicit Console(const ConsoleStreams& s) : s_(s) {}
  void writeAnsi(bool ansi) { ansi_ = ansi; }

  void start() {
    // The title goes to one terminal only, the error stream's by preference; with both streams
    // redirected no escape sequence is written.
    if (std::FILE* terminal = s_.errTerminal ? s_.err : s_.outTerminal ? s_.out : nullptr)
      std::fprintf(terminal, "\033]0;%s\007", Title);
    colour(s_.out, Colour::Default);
    colour(s_.err, Colour::Default);
  }
  void finish() {
    if (s_.outTerminal) std::fputs("\033[0m", s_.out);
    if (s_.errTerminal) std::fputs("\033[0m", s_.err);
    std::fflush(s_.out);
    std::fflush(s_.err);
  }

  void output(const std::string& text, Colour c) { line(s_.out, text, c); }
  void error(const std::string& text, Colour c = Colour::Default) { line(s_.err, text, c); }

  void box(const std::string& text) override { error("Brannic: " + text); }
  void errorWindow(const std::string& description, const std::string& errorFile) override {
    for (const std::string& text : errorWindowLines(description, errorFile)) error(text);
  }

 private:
  bool terminal(std::FILE* f) const { return f == s_.out ? s_.outTerminal : s_.errTerminal; }
  void colour(std::FILE* f, Colour c) {
    if (terminal(f)) std::fputs(sgr(c), f);
  }
  void line(std::FILE* f, const std::string& text, Colour c) {
    // The default colour is already in force from start() or from the line before, so only other
    // colours are switched on and back.
    if (c != Colour::Default) colour(f, c);
    const std::string bytes = ansi_ ? toCp1251(fromUtf8(text)) : text;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fputc('\n', f);
    if (c != Colour::Default) colour(f, Colour::Default);
    // Flushed per line, so that texts sent in turn to the two streams appear in that order on a
    // shared terminal.
    std::fflush(f);
  }

  ConsoleStreams s_;
  bool ansi_ = false;
};

struct Options {
  int32_t timeLimit = 0;
  bool ansiInput = false, ansiOutput = false, statistics = false;
};

class ConsoleRun {
 public:
  ConsoleRun(Console& console, Protocol& protocol, LispServer& server, ConsoleInput& input, const Options& options)
      : console_(console), protocol_(protocol), server_(server), input_(input), options_(options),
        codePage_(options.ansiInput ? 0 : -1) {}

  // Statements to the end of the input or EXIT; false after the error report.
  bool run() {
    std::string line;
    while (readStdinLine(line)) {
      // False also for blank text, which is how a line holding just a comment, or a discarded
      // statement, leads on to the next read.
      if (!statement_.add(line)) continue;
      bool success = false, terminated = false;
      // The flags and texts fetched below belong to this evaluation, so they must be read before
      // the next SEval.
      if (!server_.call("SEval", {Variant::ofString(statement_.text())}) || !server_.flag("Get_FlgSucc", success))
        return false;
      Answer a;
      if (success) {
        if (!server_.flag("Get_FlgTerm", terminated)) return false;
        if (terminated) {
          // The evaluation asked to end the run: none of its texts are fetched or written, and the
          // caller closes the protocol as at the end of input.
          statement_.clear();
          return true;
        }
        if (!server_.answer(codePage_, a)) return false;
      } else {
        // After an unsuccessful evaluation the server's response is shown as the error message,
        // and this fixed word takes its place. System message and statistics stay empty.
        a.response = "ERRSTATE";
        if (!server_.text("Get_Resp", codePage_, a.errorMessage) || !server_.text("Get_Output", codePage_, a.output))
          return false;
      }
      write(a);
      statement_.clear();
    }
    return true;
  }

 private:
  bool readStdinLine(std::string& out) {
    std::string raw;
    while (input_.readLine(raw)) {
      // Ctrl+Q anywhere in the line drops the statement and its parenthesis balance. The line
      // itself is neither numbered nor used; the empty text returned adds nothing to the new
      // statement.
      if (raw.find('\x11') != std::string::npos) {
        statement_.discard();
        out.clear();
        return true;
      }
      // Numbered before trimming and cutting, so the protocol shows blank lines and comments as
      // they were read.
      if (protocol_.on()) protocol_.numbered(raw);
      const std::string_view line = trimBlanks(raw);
      if (line.empty()) continue;
      out = cutComment(line);
      return true;
    }
    return false;
  }

  // Taken by value because the texts are collapsed in place. The protocol gets response and
  // statistics first, even when empty and without regard to -s; the console shows the statistics
  // last and only with -s.
  void write(Answer a) {
    for (std::string* t : {&a.sysMessage, &a.errorMessage, &a.output, &a.response, &a.statistics})
      *t = collapseBlankLines(std::move(*t));
    if (protocol_.on()) {
      protocol_.consoleText(a.response);
      protocol_.consoleText(a.statistics);
    }
    if (!a.response.empty()) console_.error(a.response, Colour::Response);
    shown(a.output, [&] { console_.output(a.output, Colour::Output); });
    shown(a.sysMessage, [&] { console_.error(a.sysMessage, Colour::System); });
    shown(a.errorMessage, [&] { console_.error(a.errorMessage, Colour::Error); });
    if (options_.statistics && !a.statistics.empty()) console_.error(a.statistics, Colour::Statistics);
  }

  // A text that is not empty goes to the protocol and to the console.
  template <class Show>
  void shown(const std::string& text, Show show) {
    if (text.empty()) return;
    if (protocol_.on()) protocol_.consoleText(text);
    show();
  }

  Console& console_;
  Protocol& protocol_;
  LispServer& server_;
  ConsoleInput& input_;
  const Options& options_;
  int16_t codePage_;
  StatementAssembly statement_;
};

}  // namespace

bool ConsoleInput::readLine(std::string& line) {
  char* buffer = nullptr;
  std::size_t size = 0;
  // getline may allocate the buffer even when it fails, so both paths free it.
  const ssize_t got = ::getline(&buffer, &size, in_);
  if (got < 0) {
    std::free(buffer);
    return false;
  }
  std::string bytes(buffer, std::size_t(got));
  std::free(buffer);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  // Decided line by line: without -iansi, a line that is not valid UTF-8 is read as Windows-1251,
  // so one input may mix both.
  line = ansi_ || !isValidUtf8(bytes) ? toUtf8(fromCp1251(bytes)) : bytes;
  return true;
}

bool ConsoleInput::invoke(std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
                          automation::CallFailure& failure) {
  // The server's way into the same stream. Lines taken here do not pass readStdinLine(), so they
  // get no number in the protocol and keep their blanks and comments.
  if (!automation::sameName(member, "ReadLine")) return automation::failWith(failure, automation::Fail::NoMember);
  if (!args.empty()) return automation::failWith(failure, automation::Fail::ArgumentCount);
  std::string line;
  if (!readLine(line)) return automation::failWith(failure, InputPastEnd, "Ввод за пределами конца файла");
  result = Variant::ofString(std::move(line));
  return true;
}

std::vector<automation::MemberInfo> ConsoleInput::members() {
  return {{"ReadLine", automation::Kind::Method, automation::VarType::String, {}}};
}

int runZerrow(const std::vector<std::string>& words, const ConsoleStreams& streams) {
  Console console(streams);
  console.start();
  // Each return goes through this, so a terminal gets its attributes back after failures too.
  const auto finish = [&](int code) {
    console.finish();
    return code;
  };
  if (words.size() > MaxWords) {
    console.box(tooManyWordsText());
    return finish(RunFailed);
  }
  Protocol protocol;
  Options options;
  const OptionScan scan{"\"", [] {}, [&](const std::string& word) {
                          if (word == "-iansi") options.ansiInput = true;
                          if (word == "-oansi") options.ansiOutput = true;
                          if (word == "-s") options.statistics = true;
                        }};
  if (!scanOptions(words, protocol, options.timeLimit, console, scan)) return finish(RunFailed);
  // Set after the scan, since -oansi may stand behind other words, and before the protocol's first
  // line, so that the file keeps one encoding.
  console.writeAnsi(options.ansiOutput);
  protocol.writeAnsi(options.ansiOutput);
  if (protocol.on()) {
    protocol.line("");
    protocol.consoleText(startLine());
  }
  LispServer server;
  if (!server.create()) {
    console.box(serverFailureText(server.failure()));
    return finish(RunFailed);
  }
  // Held by a shared pointer because the server is given the object as well as the loop below.
  auto input = std::make_shared<ConsoleInput>(streams.in, options.ansiInput);
  const int16_t codePage = options.ansiInput ? 0 : -1;
  std::error_code ignored;
  std::string version;
  // The && chain stops at the first failing call, so server.failure() still describes that call
  // when it is reported. A time limit of 0 is not sent at all.
  bool ready = (options.timeLimit == 0 || server.call("Set_time", {Variant::ofInt(options.timeLimit)})) &&
               server.call("Set_Argc", {Variant::ofShort(int16_t(words.size()))});
  // Arguments count from 1, and index -1 carries the process id. The casts to int16_t lose
  // nothing, as there are at most MaxWords words.
  for (std::size_t k = 0; ready && k < words.size(); ++k)
    ready = server.call("Set_Argv", {Variant::ofShort(int16_t(k + 1)), Variant::ofString(words[k])});
  ready = ready && server.call("Set_Argv", {Variant::ofShort(-1), Variant::ofString(std::to_string(::getpid()))}) &&
          server.call("Set_HomeDir", {Variant::ofString(std::filesystem::current_path(ignored).string())}) &&
          server.call("Set_Stinp", {Variant::ofObject(input)}) && server.call("Set_conHwnd", {Variant::ofInt(0)}) &&
          server.text("Get_Ver", codePage, version);
  if (!ready) return finish(reportCallFailure(console, server));
  console.error(version);
  if (!words.empty()) {
    const std::string commandLine = "Командная строка: " + argumentString(words) + " ";
    if (protocol.on()) protocol.consoleText(commandLine);
    console.error(commandLine);
  }
  console.error(std::string(80, '-'));

  ConsoleRun run(console, protocol, server, *input, options);
  if (!run.run()) return finish(reportCallFailure(console, server));
  // The end line is written only after a run without a failed call; a protocol lacking it belongs
  // to a run that broke off.
  if (protocol.on()) {
    protocol.consoleText(endLine());
    protocol.line("");
  }
  server.release();
  return finish(RunEnded);
}

}  // namespace ql::launchers
