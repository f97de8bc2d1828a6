// The windowed launcher's run against the scripted engine object, its boxes
// and error window recorded.
#include <gtest/gtest.h>

#include <regex>

#include "launchers/drovelrun.h"
#include "launchers/fakelisp.h"
#include "launchers/scratch.h"

namespace ql::launchers {
namespace {

using testing::Reply;

// Texts are kept in the order shown; an error window becomes one string, the description and the
// report's file with "|" between them.
struct RecordedWindows : LauncherWindows {
  std::vector<std::string> boxes;
  std::vector<std::string> errorWindows;
  void box(const std::string& text) override { boxes.push_back(text); }
  void errorWindow(const std::string& description, const std::string& file) override {
    errorWindows.push_back(description + "|" + file);
  }
};

// Statements of a little arithmetic and the engine's states.
Reply evaluate(const std::string& text) {
  // Outer blanks are cut and one is put back, so the comparisons below do not depend on how lines
  // were joined: "(PLUS 1 2)" followed by two blanks matches with one. The text must hold
  // something other than blanks, or substr would throw.
  const std::size_t from = text.find_first_not_of(' ');
  const std::string statement = text.substr(from, text.find_last_not_of(' ') - from + 1) + " ";
  Reply r;
  if (statement == "(PLUS 1 2) ") r.response = "3";
  // The comma joins both assignments into one statement, so both depend on the condition.
  if (statement == "(PRINTS \"Привет\") ") r.output = "Привет", r.response = "\"Привет\"";
  if (statement == "(CAR 5) ") r.response = "ERRSTATE", r.errorMessage = "Аргумент CAR - атом 5";
  if (statement == "(LOOP) ") r.response = "BRKSTATE", r.sysMessage = "Допустимое время вычислений истекло";
  if (statement == "(STOP*) ") r.response = "stopstate";
  if (statement == "(EXIT) ") r.terminated = true;
  if (statement == "(BAD) ") r.success = false, r.response = "Код ошибки=5";
  return r;
}

// runDrovel is called inside the test process with the recorded windows. The engine is the
// scripted fake, which logs the calls made to it and answers SEval through evaluate, so a test can
// check the calls, the boxes and the result of one run together.
class DrovelRun : public ::testing::Test {
 protected:
  // freshScript hands back a reference to one shared script. A later call resets the same object
  // that fake refers to, which BoxesThatEndTheRun relies on.
  DrovelRun() : fake(testing::freshScript()) { fake.evaluate = evaluate; }
  int run(std::vector<std::string> words) { return runDrovel(words, windows); }
  // Picks the statements out of the call log; 6 is the length of "SEval " with its blank, and the
  // quotes around the text remain.
  std::vector<std::string> evaluated() const {
    std::vector<std::string> out;
    for (const std::string& e : fake.log)
      if (e.rfind("SEval ", 0) == 0) out.push_back(e.substr(6));
    return out;
  }

  testing::ScratchFolder folder;
  testing::FakeScript& fake;
  RecordedWindows windows;
};

TEST_F(DrovelRun, CommentsOnlyEndWithTheClosingMessage) {
  folder.write("s.lsp", ";; a note\n\n   \n// another\n");
  EXPECT_EQ(run({"s.lsp"}), RunEnded);
  EXPECT_EQ(windows.boxes, (std::vector<std::string>{"Скрипт s.lsp завершен"}));
  EXPECT_TRUE(evaluated().empty());
  // The engine object must be released by the end of the run, after a failure as well.
  EXPECT_EQ(fake.alive, 0);
}

TEST_F(DrovelRun, SetsUpInOrderAndFetchesEveryAnswer) {
  // The two lines reach SEval as one text. The comment is cut, and the line break with the second
  // line's indent leaves a single blank between 1 and 2.
  folder.write("s.lsp", "(PLUS 1\n 2) ;; sum\n");
  EXPECT_EQ(run({"s.lsp", "-T", "1500", "\"x y\""}), RunEnded);
  const std::string cwd = folder.path().string();
  // Word 0 is the script's full path and is not counted, so four words give Set_Argc 4. Quotes
  // typed around a word are passed on with it. After SEval the two flags are fetched before the
  // texts, and the statistics come last.
  EXPECT_EQ(fake.log, (std::vector<std::string>{
                          "Set_HomeDir \"" + cwd + "\"", "Set_Argv 0 \"" + cwd + "/s.lsp\"", "Set_Argc 4",
                          "Set_Argv 1 \"s.lsp\"", "Set_Argv 2 \"-T\"", "Set_Argv 3 \"1500\"",
                          "Set_Argv 4 \"\"x y\"\"", "Set_time 1500", "SEval \"(PLUS 1 2)  \"", "Get_FlgSucc",
                          "Get_FlgTerm", "Get_Sysmessage 0", "Get_Errormessage 0", "Get_Output 0",
                          "Get_Resp 0", "Get_Stat 0"}));
  EXPECT_EQ(windows.boxes, (std::vector<std::string>{"Скрипт s.lsp завершен"}));
}

TEST_F(DrovelRun, AScriptInAFolderMakesItHomeAndKeepsTheCaseOfItsPath) {
  folder.write("Sub/S.lsp", "(LOOP)\n(PLUS 1 2)\n");
  // The quotes are taken off to find the script and for word 0, but word 1 keeps them.
  EXPECT_EQ(run({"\"Sub/S.lsp\"", "-t", "1500"}), RunEnded);
  EXPECT_EQ(fake.log[0], "Set_HomeDir \"" + (folder.path() / "Sub").string() + "\"");
  EXPECT_EQ(fake.log[1], "Set_Argv 0 \"Sub/S.lsp\"");
  EXPECT_EQ(fake.log[3], "Set_Argv 1 \"\"Sub/S.lsp\"\"");
  EXPECT_EQ(windows.boxes, (std::vector<std::string>{"Истекло допустимое время выполнения скрипта Sub/S.lsp"}));
  // BRKSTATE ends the run, so the second statement is not sent.
  EXPECT_EQ(evaluated().size(), 1u);
  // The run leaves the process in the script's folder, which matters to code that uses relative
  // paths afterwards.
  EXPECT_EQ(std::filesystem::current_path(), folder.path() / "Sub");
}

TEST_F(DrovelRun, BoxesThatEndTheRun) {
  // The last field counts the statements that reached the engine. An open bracket is noticed at
  // the end of the script, after the first statement has run, so it counts 1. A surplus closing
  // bracket makes the following lines part of the same text, so nothing is sent. (EXIT) ends with
  // the ordinary closing message.
  const struct {
    const char* script;
    std::string box;
    std::size_t evaluated;
  } cases[] = {
      {"(STOP*)\n(PLUS 1 2)\n", "Скрипт s.lsp остановлен функцией STOP", 1},
      {"(CAR 5)\n(PLUS 1 2)\n", "Ошибка!\nАргумент CAR - атом 5\n", 1},
      {"(PLUS 1 2)\n(PLUS 1\n", "Нарушен баланс скобок:\n(PLUS 1 ", 1},
      {"(A))\n(PLUS 1 2)\n", "Нарушен баланс скобок:\n(A)) (PLUS 1 2) ", 0},
      {"(PRINTS \"a\n\")\n", "Нарушен баланс скобок:\n(PRINTS \"a\")", 0},
      {"(EXIT)\n(PLUS 1 2)\n", "Скрипт s.lsp завершен", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // The log and the function must start over for a case, or evaluated() would also count the
    // statements of the earlier ones.
    testing::freshScript().evaluate = evaluate;
    windows.boxes.clear();
    folder.write("s.lsp", c.script);
    EXPECT_EQ(run({"s.lsp"}), RunEnded);
    EXPECT_EQ(windows.boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(evaluated().size(), c.evaluated);
    EXPECT_EQ(fake.alive, 0);
  }
}

TEST_F(DrovelRun, OptionsInAnyCaseAndAtTheEnd) {
  folder.write("s.lsp", "(PLUS 1 2)\n");
  EXPECT_EQ(run({"s.lsp", "-S"}), RunEnded);
  EXPECT_TRUE(windows.boxes.empty());
  // A protocol named "-s" switches the closing message off as well.
  EXPECT_EQ(run({"s.lsp", "-o", "-s"}), RunEnded);
  EXPECT_TRUE(windows.boxes.empty());
  // The word after -o is also taken as the file name, so a protocol called "-s" is really written.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "-s"));
  // A key without its value gives a box naming it in lower case, even for "-O", and the script
  // still runs to its end.
  EXPECT_EQ(run({"s.lsp", "-t"}), RunEnded);
  EXPECT_EQ(run({"s.lsp", "-O"}), RunEnded);
  EXPECT_EQ(windows.boxes, (std::vector<std::string>{"Ключ -t стоит в конце строки", "Скрипт s.lsp завершен",
                                                     "Ключ -o стоит в конце строки", "Скрипт s.lsp завершен"}));
}

TEST_F(DrovelRun, TheProtocolNumbersEveryLineAndFramesEachStatement) {
  folder.write("s.lsp", "(PRINTS \"Привет\")\n\n;; c\n(PLUS 1\n2)\n");
  EXPECT_EQ(run({"s.lsp", "-o", "p.txt"}), RunEnded);
  const std::string stamp = "<<<<<< D T ";
  // A statement's frame follows the line that completes it, here 000001 and 000005; the empty line
  // and the comment are numbered but get no frame.
  const std::string framed = std::string(80, '<') + "\n\n";
  const std::string closed = std::string(80, '>') + "\n";
  // The rows of ">" fill both stamp lines to one length: 6 letters and 44 signs, or 10 letters and
  // 40 signs.
  const std::string expected = "\n" + stamp + "Начало " + std::string(44, '>') + "\n" +
                               "000001 (PRINTS \"Привет\")\n" + framed + " Привет\n \n \"Привет\"\n \n" +
                               " Время: 0.00 сек.\n \n" + closed + "000002 \n000003 ;; c\n000004 (PLUS 1\n" +
                               "000005 2)\n" + framed + " 3\n \n Время: 0.00 сек.\n \n" + closed + stamp +
                               "Завершение " + std::string(40, '>') + "\n\n";
  // Date and time change from run to run and are replaced by "D T". The dot does not match a line
  // break, so a match stays within its line.
  const std::regex stamps("<<<<<< .* .* (Начало|Завершение) ");
  EXPECT_EQ(std::regex_replace(folder.read("p.txt"), stamps, stamp + "$1 "), expected);
  // Without a protocol nothing is shown but the closing message.
  EXPECT_EQ(windows.boxes, (std::vector<std::string>{"Скрипт s.lsp завершен"}));
}

TEST_F(DrovelRun, FailuresBeforeTheEngineObject) {
  EXPECT_EQ(run({}), RunFailed);
  EXPECT_EQ(run({"x.lsp", "-o", "p.txt"}), RunFailed);
  folder.write("s.lsp", "(PLUS 1 2)\n");
  EXPECT_EQ(run({"s.lsp", "-o", "no/folder/p.txt"}), RunFailed);
  // One word more than the 100 that are allowed.
  EXPECT_EQ(run(std::vector<std::string>(101, "s.lsp")), RunFailed);
  EXPECT_EQ(windows.boxes,
            (std::vector<std::string>{"Запуск:\n\nDROVEL имя_файла [-o имя_протокола] [-t время] [-a]",
                                      "Файл x.lsp не найден!", "Не удается открыть файл протокола no/folder/p.txt",
                                      "В командной строке больше 100 слов"}));
  EXPECT_TRUE(fake.log.empty());
  // The script is looked for before the protocol is opened, so a wrong script name creates no
  // protocol file.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "p.txt"));
}

TEST_F(DrovelRun, AFailingCallGoesToTheErrorReport) {
  folder.write("s.lsp", "(PLUS 1 2)\n");
  // The statement itself succeeds and a later fetch fails, so the error path is entered with the
  // engine object still held.
  fake.failing = "Get_Output";
  EXPECT_EQ(run({"s.lsp"}), RunFailed);
  const std::string file = (folder.path() / "ERRORS.TXT").string();
  EXPECT_EQ(windows.errorWindows,
            (std::vector<std::string>{"Код: 462\nОписание: Удаленный сервер не существует или недоступен|" + file}));
  EXPECT_EQ(folder.read("ERRORS.TXT"), "\n462\nУдаленный сервер не существует или недоступен\n3\n\n");
  // The error window takes the place of the closing message.
  EXPECT_TRUE(windows.boxes.empty());
  EXPECT_EQ(fake.alive, 0);
}

TEST_F(DrovelRun, AFailedStatementIsReportedAs91) {
  folder.write("s.lsp", "(BAD)\n(PLUS 1 2)\n");
  EXPECT_EQ(run({"s.lsp"}), RunFailed);
  // Here the call works but the engine reports no success. The run then fails with code 91, takes
  // the engine's answer as the description, and does not send the next statement.
  EXPECT_EQ(folder.read("ERRORS.TXT"), "\n91\nКод ошибки=5\nERRSTATE\n\n");
  ASSERT_EQ(windows.errorWindows.size(), 1u);
  EXPECT_TRUE(windows.errorWindows[0].starts_with("Код: 91\nОписание: Код ошибки=5|"));
  EXPECT_EQ(evaluated().size(), 1u);
}

}  // namespace
}  // namespace ql::launchers
