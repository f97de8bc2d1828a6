// The console launcher's run against the scripted engine object, on
// standard streams that are files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <regex>

#include "launchers/fakelisp.h"
#include "launchers/scratch.h"
#include "launchers/launcher.h"
#include "launchers/zerrowrun.h"

namespace ql::launchers {
namespace {

using testing::Reply;

// Assembled statements end in a blank, as in "(PLUS 1 2) ", and must lose it before they are
// compared. A text of blanks alone is answered first, so the last position found below is always a
// real one.
std::string trimmed(const std::string& s) {
  const std::size_t from = s.find_first_not_of(' ');
  return from == std::string::npos ? std::string() : s.substr(from, s.find_last_not_of(' ') - from + 1);
}

// Plays the engine for these tests. A statement that matches nothing keeps the defaults of Reply:
// success with the response "NIL".
Reply evaluate(const std::string& statement) {
  Reply r;
  const std::string s = trimmed(statement);
  if (s == "(PLUS 1 2)") r.response = "3";
  if (s == "(PLUS 2 2)") r.response = "4";
  // The head "(PRINTS " takes 8 characters. For (PRINTS "x"), 12 characters long, the output is 1
  // character from position 9, x, and the response is 3 characters from position 8, the same text
  // with its quotes.
  if (s.starts_with("(PRINTS ")) r.output = s.substr(9, s.size() - 11), r.response = s.substr(8, s.size() - 9);
  if (s == "(CAR 5)") r.response = "ERRSTATE", r.errorMessage = "Аргумент CAR - атом 5";
  if (s == "(EXIT)") r.terminated = true;
  if (s == "(BAD)") r.success = false, r.response = "\n\nКод ошибки=5\n\n\nОписание=x", r.output = "o";
  // READ takes its line from the launcher's own input, so the line after it in the script becomes
  // the response and is not evaluated as a statement. A failed read puts its number into the
  // response, where the test can see it.
  if (s == "(READ)") {
    automation::CallFailure failure;
    if (!testing::readThroughInput(r.response, failure)) r.response = "failed " + std::to_string(failure.number);
  }
  return r;
}

std::string contents(std::FILE* f) {
  // The stream was just written to, and C requires a flush or a reposition before it may be read.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, got);
  return out;
}

class ZerrowRun : public ::testing::Test {
 protected:
  // freshScript() assigns to the one static script, so the reference stays good while the log, the
  // failing member and the live count start anew.
  ZerrowRun() : fake(testing::freshScript()) { fake.evaluate = evaluate; }
  // One run on fresh streams, its calls logged afresh.
  int run(std::vector<std::string> words, std::string input, bool terminals = false) {
    fake.log.clear();
    // The scratch folder is current by now, so the relative name below opens this file, and
    // protocols named in the words land beside it.
    folder.write("stdin", input);
    std::FILE* in = std::fopen("stdin", "rb");
    std::FILE* outFile = std::tmpfile();
    std::FILE* errFile = std::tmpfile();
    // One value serves both terminal flags, so output and errors are coloured together or not at
    // all.
    const int code = runZerrow(words, {in, outFile, errFile, terminals, terminals});
    out = contents(outFile);
    err = contents(errFile);
    for (std::FILE* f : {in, outFile, errFile}) std::fclose(f);
    return code;
  }
  // The statement must be given as the launcher assembled it, with its blank at the end.
  bool evaluated(const std::string& statement) const {
    return std::find(fake.log.begin(), fake.log.end(), "SEval \"" + statement + "\"") != fake.log.end();
  }

  testing::ScratchFolder folder;
  testing::FakeScript& fake;
  std::string out, err;
};

const std::string Banner = "Quillane Вер: 0.1.0 test\n";
const std::string Dashes = std::string(80, '-') + "\n";
const std::string Statistics = "Время: 0.00 сек.";

// Seven lines go in and five statements are evaluated: READ takes "(PLUS 4 4)" as its data, and
// "(EXIT)" ends the run before "(PLUS 5 5)".
TEST_F(ZerrowRun, StatementsReadAndProtocol) {
  const std::string input =
      "(PRINTS \"Привет\")\n(PLUS 1 2) ;; сумма\n(CAR 5)\n(READ)\n(PLUS 4 4)\n(EXIT)\n(PLUS 5 5)\n";
  EXPECT_EQ(run({"-o", "p.txt", "a", "b"}, input), RunEnded);
  // Standard output gets what the script printed, and standard error gets the rest, so a caller
  // can redirect the printed text alone.
  EXPECT_EQ(out, "Привет\n");
  EXPECT_EQ(err, Banner + "Командная строка: -o p.txt a b \n" + Dashes +
                     "\"Привет\"\n3\nERRSTATE\nАргумент CAR - атом 5\n(PLUS 4 4)\n");
  EXPECT_FALSE(evaluated("(PLUS 5 5) "));
  // The first eleven calls fix the order of the start: arguments, process id under index -1, home
  // folder, input object, window, version, and then the first statement.
  const std::vector<std::string> setUp(fake.log.begin(), fake.log.begin() + 11);
  EXPECT_EQ(setUp, (std::vector<std::string>{"Set_Argc 4", "Set_Argv 1 \"-o\"", "Set_Argv 2 \"p.txt\"",
                                             "Set_Argv 3 \"a\"", "Set_Argv 4 \"b\"",
                                             "Set_Argv -1 \"" + std::to_string(::getpid()) + "\"",
                                             "Set_HomeDir \"" + folder.path().string() + "\"", "Set_Stinp object",
                                             "Set_conHwnd 0", "Get_Ver -1", "SEval \"(PRINTS \"Привет\") \""}));
  EXPECT_EQ(fake.log[13], "Get_Sysmessage -1");
  const std::string stat = " " + Statistics + "\n\n";
  // The protocol repeats each source line with its comment, although the comment was cut from the
  // statement evaluated. Statistics stand here without -s. They follow the response and come
  // before the printed output or error message. "(EXIT)" gets neither.
  const std::string expected = "\n <<<<<< D T Начало " + std::string(44, '>') + "\n\n" +
                               " Командная строка: -o p.txt a b \n\n" + "000001 (PRINTS \"Привет\")\n" +
                               " \"Привет\"\n\n" + stat + " Привет\n\n" + "000002 (PLUS 1 2) ;; сумма\n" + " 3\n\n" +
                               stat + "000003 (CAR 5)\n" + " ERRSTATE\n\n" + stat + " Аргумент CAR - атом 5\n\n" +
                               "000004 (READ)\n" + " (PLUS 4 4)\n\n" + stat + "000005 (EXIT)\n" +
                               " <<<<<< D T Завершение " + std::string(40, '>') + "\n\n\n";
  // Date and time differ from run to run, so they are replaced before the comparison.
  const std::regex stamps("<<<<<< .* .* (Начало|Завершение) ");
  EXPECT_EQ(std::regex_replace(folder.read("p.txt"), stamps, "<<<<<< D T $1 "), expected);
  // The run must let go of the engine object before it returns.
  EXPECT_EQ(fake.alive, 0);
}

TEST_F(ZerrowRun, EmptyInputShowsTheBannerOnly) {
  EXPECT_EQ(run({}, ""), RunEnded);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, Banner + Dashes);
  EXPECT_EQ(fake.log.back(), "Get_Ver -1");
}

// A line holding Ctrl+Q, character 17, throws away the unfinished "(PLUS 1". The unfinished "(PLUS
// 3" at the end of input is not sent either, which leaves one SEval.
TEST_F(ZerrowRun, CtrlQDropsTheStatement) {
  EXPECT_EQ(run({}, "(PLUS 1\n\x11\n(PLUS 2 2)\n(PLUS 3\n"), RunEnded);
  EXPECT_EQ(err, Banner + Dashes + "4\n");
  EXPECT_EQ(std::count_if(fake.log.begin(), fake.log.end(), [](auto& e) { return e.starts_with("SEval"); }), 1);
}

TEST_F(ZerrowRun, ColoursOnlyIntoTerminalsAndStatisticsWithS) {
  EXPECT_EQ(run({"-S"}, "(PRINTS \"x\")\n(CAR 5)\n", true), RunEnded);
  // White is the ground colour: it opens the stream and returns after each coloured piece, and the
  // reset comes last. The window title goes to standard error alone.
  const std::string white = "\033[0;97m", reset = "\033[0m";
  EXPECT_EQ(out, white + "\033[0;96mx\n" + white + reset);
  EXPECT_EQ(err, "\033]0;Quillane script interpreter\007" + white + Banner + "Командная строка: -S \n" + Dashes +
                     "\033[0;92m\"x\"\n" + white + "\033[0;37m" + Statistics + "\n" + white + "\033[0;92mERRSTATE\n" +
                     white + "\033[0;91mАргумент CAR - атом 5\n" + white + "\033[0;37m" + Statistics + "\n" + white +
                     reset);
}

TEST_F(ZerrowRun, AFailedStatementShowsTheServersReportAndGoesOn) {
  EXPECT_EQ(run({}, "(BAD)\n(PLUS 1 2)\n"), RunEnded);
  EXPECT_EQ(out, "o\n");
  // The response of a failed statement is a report: it is shown under the word ERRSTATE with its
  // blank lines removed. What the statement printed still appears, and the next one runs.
  EXPECT_EQ(err, Banner + Dashes + "ERRSTATE\nКод ошибки=5\nОписание=x\n3\n");
}

// The failure goes back to the caller of ReadLine, here the scripted engine, and does not end the
// run.
TEST_F(ZerrowRun, ReadAtTheEndOfInputFailsWith62) {
  EXPECT_EQ(run({}, "(READ)\n"), RunEnded);
  EXPECT_EQ(err, Banner + Dashes + "failed 62\n");
}

TEST_F(ZerrowRun, CodePagesOfInputAndOutput) {
  // A line that is not UTF-8 is read as Windows-1251.
  EXPECT_EQ(run({}, "(PRINTS \"\xCF\xF0\xE8\xE2\xE5\xF2\")\n"), RunEnded);
  EXPECT_EQ(out, "Привет\n");
  // With -iansi the two UTF-8 bytes of the letter, D0 9F, are read as two Windows-1251 characters,
  // and -oansi writes them back as the same two bytes. The output alone would look the same with
  // no conversion at all, so the statement itself is checked as well.
  EXPECT_EQ(run({"-oansi", "-iansi"}, "(PRINTS \"П\")\n"), RunEnded);
  EXPECT_EQ(out, "\xD0\x9F\n");  // "Рџ" in Windows-1251
  EXPECT_TRUE(evaluated("(PRINTS \"Рџ\") "));
  EXPECT_EQ(fake.log.back(), "Get_Stat 0");
}

TEST_F(ZerrowRun, OptionBoxesAndStartFailures) {
  // An option that lacks its value is reported and the run goes on. The report shows the option in
  // lower case, so "-O" is named "-o".
  EXPECT_EQ(run({"a", "-t"}, "(PLUS 1 2)\n"), RunEnded);
  EXPECT_EQ(err, "Brannic: Ключ \"-t\" стоит в конце строки\n" + Banner + "Командная строка: a -t \n" + Dashes + "3\n");
  EXPECT_EQ(run({"-T", "1500", "-O"}, ""), RunEnded);
  EXPECT_TRUE(err.starts_with("Brannic: Ключ \"-o\" стоит в конце строки\n"));
  // The time limit is set ahead of the arguments.
  EXPECT_EQ(fake.log[0], "Set_time 1500");
  EXPECT_EQ(run({"-o", "no/folder/p.txt"}, ""), RunFailed);
  EXPECT_EQ(err, "Brannic: Не удается открыть файл протокола no/folder/p.txt\n");
  // A hundred words are the limit, and one more is refused before the first call to the engine.
  EXPECT_EQ(run(std::vector<std::string>(101, "a"), ""), RunFailed);
  EXPECT_EQ(err, "Brannic: В командной строке больше 100 слов\n");
  EXPECT_TRUE(fake.log.empty());
}

TEST_F(ZerrowRun, AFailingCallEndsInTheErrorReport) {
  fake.failing = "Get_Stat";
  // The statistics are fetched before the response is shown: "3" is missing from standard error,
  // but it stands in the report as the last response.
  EXPECT_EQ(run({}, "(PLUS 1 2)\n(PLUS 2 2)\n"), RunFailed);
  const std::string file = (folder.path() / "ERRORS.TXT").string();
  EXPECT_EQ(err, Banner + Dashes + "Извините, ошибка!\nКод: 462\nОписание: " +
                     "Удаленный сервер не существует или недоступен\n" +
                     "Пожалуйста, передайте разработчику содержание файла:\n" + file + "\n");
  EXPECT_EQ(folder.read("ERRORS.TXT"), "\n462\nУдаленный сервер не существует или недоступен\n3\n\n");
  EXPECT_FALSE(evaluated("(PLUS 2 2) "));
  EXPECT_EQ(fake.alive, 0);
}

}  // namespace
}  // namespace ql::launchers
