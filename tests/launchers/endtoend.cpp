// The launchers against the real engine server: pellion registered in a
// registry store of the test's own, zerrow run as a process (on files and
// on a pseudo-terminal), drovel's run logic with its windows recorded, and
// drovel run as a process where there is no display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "automation/support.h"
#include "launchers/drovelrun.h"
#include "launchers/scratch.h"

namespace ql::launchers {
namespace {

namespace fs = std::filesystem;
namespace support = automation::testing;

struct Ran {
  // Stays -1 when no terminal could be opened, and is also -1 when a signal ended the program.
  int code = -1;
  std::string out, err;
};

// Runs a program in the current folder with the input on its standard
// input; its output and errors go to files, or both to a pseudo-terminal.
Ran runProgram(const std::vector<std::string>& argv, const std::string& input, bool terminal = false) {
  // The stream is closed at the end of the statement, so the input is complete before the child
  // opens it.
  std::ofstream("stdin.txt", std::ios::binary) << input;
  int master = -1, slave = -1;
  if (terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::open("stdin.txt", O_RDONLY), 0);
    ::dup2(terminal ? slave : ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(terminal ? slave : ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    // The program must not hold the controlling side of its own terminal open.
    if (terminal) ::close(master);
    // execv does no PATH search, so the first word has to be a path. If it fails, the child leaves
    // with 127 through _exit, which skips the exit handlers and buffered output copied from the
    // test process.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  Ran ran;
  int status = 0;
  // The parent gives up its copy of the slave side first. While a copy stays open the master
  // reports no end, and the loop would run into its time limit.
  if (terminal) {
    ::close(slave);
    // Read while the program runs: a full terminal would stop it.
    char buffer[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      // The limit of 20000 milliseconds applies to one wait, not to the whole run, so a program
      // that keeps writing may take longer.
      if (::poll(&p, 1, 20000) <= 0) break;
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      // On Linux, reading the master fails once the last slave descriptor is closed, so an error
      // here is the usual end of the output.
      if (got <= 0) break;
      ran.out.append(buffer, std::size_t(got));
    }
    ::close(master);
  }
  ::waitpid(child, &status, 0);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after waitpid, when the files are complete. On a terminal both streams arrive mixed in
  // out, and err stays empty.
  if (!terminal) {
    ran.out = testing::ScratchFolder::readFile("stdout.txt");
    ran.err = testing::ScratchFolder::readFile("stderr.txt");
  }
  return ran;
}

// The suite's set-up writes the engine's settings and registers the server in the scratch store;
// after that zerrow runs as a child process and finds the server through the inherited
// environment. Tests work in their own scratch folder, where runProgram also puts its stdin,
// stdout and stderr files. Drovel derives from this class, so GoogleTest runs the same set-up for
// that suite too.
class Launchers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path home = support::scratchRegistry() / "home";
    fs::create_directories(home);
    setenv("QUILLANE_HOME", home.c_str(), 1);
    std::ofstream(home / "quillaneD.ini")
        << "SZAST=10000\nSZOST=10000\nSZHASH=100\nSZLEX=10000\nNEST=0\nLIB=./none.lsp\nTGC=50\nMGC=0\n"
           "NWIN=20\nNFIL=20\nNBLO=20\nNCOM=20\nNDLG=10\nNSTA=300\nTINT=0\n";
    // The server's windows want a runtime folder of their own.
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    // Without this registration the launchers cannot create the engine object, the very case
    // ZerrowWithoutARegisteredServerFails checks.
    ASSERT_EQ(runProgram({PELLION_PATH, "/RegServer"}, "").code, 0);
  }
  Ran zerrow(std::vector<std::string> words, const std::string& input, bool terminal = false) {
    words.insert(words.begin(), ZERROW_PATH);
    return runProgram(words, input, terminal);
  }

  testing::ScratchFolder folder;
};

// Whether the lines come in this order among the text's lines.
::testing::AssertionResult linesInOrder(const std::string& text, const std::vector<std::string>& lines) {
  // at is the position just behind the last line found. The search restarts one character earlier,
  // because the line break ending one line also opens the next. In "a\n3\n" the line a sets it to
  // 2, and the search for 3 starts at 1, finds it there and sets it to 1 + 1 + 2 = 4.
  std::size_t at = 0;
  for (const std::string& l : lines) {
    const std::size_t found = text.find("\n" + l + "\n", at == 0 ? 0 : at - 1);
    // The first line of the text has no line break before it, so it is accepted by starts_with,
    // and just while nothing has been found yet.
    if (found == std::string::npos && !(at == 0 && text.starts_with(l + "\n")))
      return ::testing::AssertionFailure() << "missing or out of order: " << l << "\nin:\n" << text;
    at = found == std::string::npos ? l.size() + 1 : found + l.size() + 2;
  }
  return ::testing::AssertionSuccess();
}

// (READ) takes the next line as its data, so (PLUS 4 4) comes back unevaluated. (EXIT) ends the
// run before the last statement.
const std::string Statements =
    "(PRINTS \"Привет\")\n(PLUS 1 2) ;; сумма\n(CAR 5)\n(READ)\n(PLUS 4 4)\n(EXIT)\n(PLUS 5 5)\n";

TEST_F(Launchers, ZerrowRunsStatementsThroughTheServer) {
  const Ran ran = zerrow({"-o", "p.txt", "a", "b"}, Statements);
  EXPECT_EQ(ran.code, 0);
  // What the script prints goes to standard output; the heading, answers and error messages go to
  // standard error.
  EXPECT_EQ(ran.out, "Привет\n");
  EXPECT_TRUE(ran.err.starts_with("Quillane Вер: 0.1.0 ")) << ran.err;
  EXPECT_TRUE(linesInOrder(ran.err, {"Командная строка: -o p.txt a b ", std::string(80, '-'), "3", "ERRSTATE",
                                     "Аргумент CAR - атом 5", "(PLUS 4 4)"}));
  // (PLUS 5 5) would have answered 10, so its absence shows that nothing ran after (EXIT).
  EXPECT_EQ(ran.err.find("10"), std::string::npos);
  std::string protocol = folder.read("p.txt");
  // Date, time and duration differ between runs and are replaced by fixed marks before the
  // comparison.
  protocol = std::regex_replace(protocol, std::regex("<<<<<< .* .* (Начало|Завершение) "), "<<<<<< D T $1 ");
  protocol = std::regex_replace(protocol, std::regex("Время: .*"), "Время: S");
  const std::string stat = " Время: S\n\n";
  // An answer comes first, then the time, then printed output or the error message. The line eaten
  // by (READ) gets no number, so (EXIT) is 000005.
  EXPECT_EQ(protocol, "\n <<<<<< D T Начало " + std::string(44, '>') + "\n\n" +
                          " Командная строка: -o p.txt a b \n\n" + "000001 (PRINTS \"Привет\")\n" +
                          " \"Привет\"\n\n" + stat + " Привет\n\n" + "000002 (PLUS 1 2) ;; сумма\n" + " 3\n\n" +
                          stat + "000003 (CAR 5)\n" + " ERRSTATE\n\n" + stat + " Аргумент CAR - атом 5\n\n" +
                          "000004 (READ)\n" + " (PLUS 4 4)\n\n" + stat + "000005 (EXIT)\n" +
                          " <<<<<< D T Завершение " + std::string(40, '>') + "\n\n\n");
}

TEST_F(Launchers, ZerrowColoursATerminalOnly) {
  // For zerrow -s turns the time lines on, as the last check of this test shows, whereas for
  // drovel it turns the closing message off.
  const Ran onTerminal = zerrow({"-s"}, "(PRINTS \"x\")\n(PLUS 1 2)\n(CAR 5)\n", true);
  EXPECT_EQ(onTerminal.code, 0);
  // The first sequence sets the window title. Then come bright cyan for output, bright green for
  // answers, bright red for errors, white for the time, and the reset. They are searched as
  // fragments because a terminal may change line breaks to "\r\n".
  for (const char* sequence : {"\033]0;Quillane script interpreter\007", "\033[0;96mx", "\033[0;92m3",
                               "\033[0;91mАргумент CAR - атом 5", "\033[0;37mВремя: ", "\033[0m"})
    EXPECT_NE(onTerminal.out.find(sequence), std::string::npos) << sequence << "\n" << onTerminal.out;
  const Ran onFiles = zerrow({"-s"}, "(PRINTS \"x\")\n(PLUS 1 2)\n");
  EXPECT_EQ(onFiles.out, "x\n");
  // Standard error is a file here, so not a single escape character may appear in it.
  EXPECT_EQ(onFiles.err.find('\033'), std::string::npos);
  EXPECT_TRUE(linesInOrder(onFiles.err, {"\"x\"", "3"}));
  EXPECT_NE(onFiles.err.find("\nВремя: "), std::string::npos);
  EXPECT_EQ(zerrow({}, "(PLUS 1 2)\n").err.find("Время: "), std::string::npos);
}

TEST_F(Launchers, ZerrowEmptyInputAndCtrlQ) {
  const Ran empty = zerrow({}, "");
  EXPECT_EQ(empty.code, 0);
  // Without input there is still the heading and the rule of 80 dashes, and the match covers the
  // whole text, so nothing may follow.
  EXPECT_TRUE(std::regex_match(empty.err, std::regex("Quillane Вер: [^\n]*\n-{80}\n"))) << empty.err;
  // \x11 is Ctrl-Q. It throws away the unfinished (PLUS 1 without a message, so the answer 4
  // stands directly below the rule.
  const Ran dropped = zerrow({}, "(PLUS 1\n\x11\n(PLUS 2 2)\n");
  EXPECT_EQ(dropped.code, 0);
  EXPECT_TRUE(dropped.err.ends_with(std::string(80, '-') + "\n4\n")) << dropped.err;
}

TEST_F(Launchers, ZerrowWithoutARegisteredServerFails) {
  // A std::string cannot be made from a null pointer, so the variable has to be set by this point.
  const std::string kept = getenv("QUILLANE_REGISTRY");
  // Nothing is registered in a store at this new path. The child takes the value over when it is
  // started, so the old one can be put back straight after the run, before a check can fail.
  setenv("QUILLANE_REGISTRY", (folder.path() / "empty.db").c_str(), 1);
  const Ran ran = zerrow({"a"}, "(PLUS 1 2)\n");
  setenv("QUILLANE_REGISTRY", kept.c_str(), 1);
  EXPECT_EQ(ran.code, 1);
  EXPECT_TRUE(ran.err.ends_with("Brannic: Не удается создать объект Quillane.clsLisp:\nОшибка 429\n"
                                "Компонент ActiveX не может создать объект\n"))
      << ran.err;
}

// Without a display drovel's boxes are lines on standard error, as zerrow's
// are, and neither shows what a library has to say.
TEST_F(Launchers, WithoutADisplayBoxesAreLinesAndNoLibraryTalks) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"};
  std::vector<std::optional<std::string>> kept;
  for (const char* name : names) {
    const char* value = getenv(name);
    // An empty optional marks a variable that was not set, as distinct from one set to an empty
    // text, so that it is not created when the others are restored.
    kept.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  folder.write("s.lsp", "(PLUS 1 2)\n");
  const Ran drovel = runProgram({DROVEL_PATH, "s.lsp"}, "");
  const Ran missing = runProgram({DROVEL_PATH, "none.lsp"}, "");
  const Ran ran = zerrow({}, "(PLUS 1 2)\n");
  // Restored before the checks, so that later tests find the runtime folder again.
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i]) setenv(names[i], kept[i]->c_str(), 1);
  EXPECT_EQ(drovel.code, 0);
  // The comparison covers the whole stream, so a single warning from a library would fail it. For
  // zerrow just the beginning and the end are checked, since its heading varies.
  EXPECT_EQ(drovel.err, "Drovel: Скрипт s.lsp завершен\n");
  EXPECT_EQ(missing.err, "Drovel: Файл none.lsp не найден!\n");
  EXPECT_TRUE(ran.err.starts_with("Quillane Вер: ")) << ran.err;
  EXPECT_TRUE(ran.err.ends_with("\n3\n")) << ran.err;
}

struct RecordedWindows : LauncherWindows {
  std::vector<std::string> boxes, errorWindows;
  void box(const std::string& text) override { boxes.push_back(text); }
  void errorWindow(const std::string& description, const std::string& file) override {
    errorWindows.push_back(description + "|" + file);
  }
};

// The launcher's logic runs inside the test process, so its boxes can be recorded, while the
// statements go to the registered server.
class Drovel : public Launchers {
 protected:
  std::vector<std::string> run(const std::string& script, std::vector<std::string> words, int code = RunEnded) {
    folder.write("s.lsp", script);
    // s.lsp is put in front unless the test names the missing x.lsp itself. The test for empty has
    // to come first, as words[0] needs an element.
    if (words.empty() || words[0] != "x.lsp") words.insert(words.begin(), "s.lsp");
    // Cleared so that the returned boxes belong to this run alone.
    windows = {};
    EXPECT_EQ(runDrovel(words, windows), code);
    // A run makes the script's folder the current one, so the scratch folder is set again for the
    // relative names that follow.
    fs::current_path(folder.path());
    return windows.boxes;
  }
  using Boxes = std::vector<std::string>;
  RecordedWindows windows;
};

TEST_F(Drovel, RunsAScriptThroughTheServer) {
  const std::string path = (folder.path() / "s.lsp").string();
  EXPECT_EQ(run(";; only\n// comments\n\n", {}), Boxes{"Скрипт s.lsp завершен"});
  // The loop has no end of its own, so the time limit is what stops it.
  EXPECT_EQ(run("(LOOP (PLUS 1 1))\n", {"-t", "1500"}),
            Boxes{"Истекло допустимое время выполнения скрипта s.lsp"});
  EXPECT_EQ(run("(STOP*)\n(PLUS 1 2)\n", {}), Boxes{"Скрипт s.lsp остановлен функцией STOP"});
  // The first statement succeeds without a box: answers are not shown, and the error of the second
  // one is.
  EXPECT_EQ(run("(SETQ A 1)\n(CAR 5)\n", {}), Boxes{"Ошибка!\nАргумент CAR - атом 5\n"});
  EXPECT_EQ(run("(SETQ A 1)\n(PLUS 1\n", {}), Boxes{"Нарушен баланс скобок:\n(PLUS 1 "});
  EXPECT_EQ(run("(PLUS 1 2)\n", {"-S"}), Boxes{});
  EXPECT_EQ(run("(EXIT)\n(CAR 5)\n", {}), Boxes{"Скрипт s.lsp завершен"});
  EXPECT_EQ(run("", {"x.lsp"}, RunFailed), Boxes{"Файл x.lsp не найден!"});
}

TEST_F(Drovel, TheProtocolFramesEachStatement) {
  // With -s the closing message is off, so a run that wrote its protocol shows no box.
  EXPECT_EQ(run("(PRINTS \"Привет\")\n\n(PLUS 1\n 2)\n", {"-o", "p.txt", "-s"}), Boxes{});
  std::string protocol = folder.read("p.txt");
  protocol = std::regex_replace(protocol, std::regex("<<<<<< .* .* (Начало|Завершение) "), "<<<<<< D T $1 ");
  protocol = std::regex_replace(protocol, std::regex("Время: .*"), "Время: S");
  const std::string open = std::string(80, '<') + "\n\n", close = std::string(80, '>') + "\n";
  // A protocol line is copied as written after its number and a blank, so the indented " 2)"
  // appears with two blanks.
  EXPECT_EQ(protocol, "\n<<<<<< D T Начало " + std::string(44, '>') + "\n000001 (PRINTS \"Привет\")\n" + open +
                          " Привет\n \n \"Привет\"\n \n Время: S\n \n" + close + "000002 \n000003 (PLUS 1\n" +
                          "000004  2)\n" + open + " 3\n \n Время: S\n \n" + close + "<<<<<< D T Завершение " +
                          std::string(40, '>') + "\n\n");
}

TEST_F(Drovel, AFailingCallEndsInTheErrorReport) {
  // The statement ends the server under the launcher's call.
  folder.write("die.sh", "#!/bin/sh\nkill -9 $PPID\n");
  // Without the execute bit the server could not start the script.
  fs::permissions(folder.path() / "die.sh", fs::perms::owner_all);
  const std::string die = (folder.path() / "die.sh").string();
  EXPECT_EQ(run("(SYSEXEC \"" + die + "\" \"\" 0)\n(PLUS 1 2)\n", {}, RunFailed), Boxes{});
  ASSERT_EQ(windows.errorWindows.size(), 1u);
  EXPECT_TRUE(windows.errorWindows[0].starts_with("Код: 462\nОписание: ")) << windows.errorWindows[0];
  // The report is written to the folder of the script, here the scratch folder.
  EXPECT_TRUE(windows.errorWindows[0].ends_with("|" + (folder.path() / "ERRORS.TXT").string()));
  EXPECT_TRUE(folder.read("ERRORS.TXT").starts_with("\n462\nУдаленный сервер не существует или недоступен\n"));
}

}  // namespace
}  // namespace ql::launchers
