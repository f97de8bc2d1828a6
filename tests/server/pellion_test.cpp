// pellion driven as its clients drive it: registered in a registry store of
// the test's own, created through the automation layer, one statement per
// SEval. A few cases run the class in this process, where a builtin can be
// made to throw and the dialog watcher can be watched.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "automation/support.h"
#include "core/dispatch.h"
#include "gui/qthost.h"
#include "gui/units.h"
#include "platform/automation/classes.h"
#include "platform/process.h"
#include "server/clslisp.h"

namespace fs = std::filesystem;
namespace support = ql::automation::testing;
using namespace ql;
using ql::automation::CallFailure;
using ql::automation::Dispatch;
using ql::automation::MemberInfo;
using ql::automation::ObjectRef;
using ql::automation::Variant;
namespace Fail = ql::automation::Fail;
namespace Kind = ql::automation::Kind;
namespace VarType = ql::automation::VarType;

namespace {

fs::path homeDir() { return support::scratchRegistry() / "home"; }

// Writes quillaneD.ini in the home (none for an empty text).
void serverIni(const std::string& text) {
  fs::create_directories(homeDir());
  std::error_code ignored;
  // Removal comes first so that an empty text leaves no ini from an earlier test. The error_code
  // overload keeps a failed removal from throwing.
  fs::remove(homeDir() / "quillaneD.ini", ignored);
  if (!text.empty()) std::ofstream(homeDir() / "quillaneD.ini") << text;
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

class PellionTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. QUILLANE_HOME has to be set before any program is started,
  // because child processes take their environment from this one. The program then registers
  // itself, and create() depends on that registration.
  static void SetUpTestSuite() {
    support::scratchRegistry();
    fs::create_directories(homeDir());
    setenv("QUILLANE_HOME", homeDir().c_str(), 1);
    // Starts at -1 so that a code which is never filled in does not pass for the 0 of success.
    int16_t code = -1;
    ASSERT_TRUE(ShellAndWait(fromUtf8(PELLION_PATH), u"/RegServer", code, [] {}));
    ASSERT_EQ(code, 0);
  }
  // Each test starts from the same ini. A test that needs another one has to write it before its
  // create() call.
  void SetUp() override { serverIni("LIB=./none.lsp\nTINT=0\n"); }

  // A failure is recorded but does not stop the test, since the fatal assertions of GoogleTest
  // cannot be used in a function that returns a value. The caller may then hold an empty
  // reference.
  ObjectRef create() {
    ObjectRef object;
    CallFailure failure;
    EXPECT_TRUE(automation::createObject("Quillane.clsLisp", object, failure)) << failure.number << failure.description;
    return object;
  }
};

// A client of one clsLisp object.
struct Lisp {
  ObjectRef object;

  // A failed call is reported with its member name, number and text, and the test goes on with
  // whatever the result holds. The arguments are taken by value because invoke wants a span of
  // Variants it may change.
  Variant call(std::string_view member, std::vector<Variant> args = {}) {
    Variant result;
    CallFailure failure;
    EXPECT_TRUE(object->invoke(member, Kind::Method, args, result, failure))
        << member << ": " << failure.number << " " << failure.description;
    return result;
  }
  // The reverse of call(): success is the test failure here, and the error number is handed back
  // for the caller to compare.
  int failing(std::string_view member, std::vector<Variant> args) {
    Variant result;
    CallFailure failure;
    EXPECT_FALSE(object->invoke(member, Kind::Method, args, result, failure));
    return failure.number;
  }
  std::string text(std::string_view getter) { return call(getter).s; }
  bool flag(std::string_view getter) { return call(getter).i != 0; }
  // The statement goes in through SEval and its answer is fetched by a separate Get_Resp. The
  // other getters, such as Get_Sysmessage and Get_Output, then describe the same statement until
  // the next eval().
  std::string eval(const std::string& statement) {
    call("SEval", {Variant::ofString(statement)});
    return text("Get_Resp");
  }
};

// The client's input: its lines, then the end of the input (error 62).
class Lines : public Dispatch {
 public:
  explicit Lines(std::deque<std::string> lines) : lines_(std::move(lines)) {}
  bool invoke(std::string_view member, int32_t, std::span<Variant>, Variant& result, CallFailure& failure) override {
    if (!automation::sameName(member, "ReadLine")) return automation::failWith(failure, Fail::NoMember);
    // Running out has to be a failed call and not an empty result, because an empty string is a
    // valid line that READ treats differently.
    if (lines_.empty()) return automation::failWith(failure, 62, "Ввод за концом файла");
    result = Variant::ofString(lines_.front());
    lines_.pop_front();
    return true;
  }

 private:
  std::deque<std::string> lines_;
};

// Polls for up to 5 seconds (250 rounds of 20 ms). A process counts as gone when its stat file
// cannot be read or when it is a zombie, which has ended but has not been waited for. The state is
// taken as the third blank-separated field, so the program's name must not contain a blank.
bool processGone(pid_t pid) {
  for (int i = 0; i < 250; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    if (!(stat >> id >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(PellionTest, LibraryReportEmptyStatementAndNoBoxWithoutIni) {
  Lisp lisp{create()};
  // The relative LIB path of the ini is reported as a full path under the home. The report waits
  // in the response text before any statement has been evaluated.
  EXPECT_EQ(lisp.text("Get_Resp"), "Библиотека " + (homeDir() / "none.lsp").string() + " не найдена!\n");
  EXPECT_FALSE(lisp.flag("Get_FlgSucc"));
  EXPECT_EQ(lisp.eval(""), "NIL");
  EXPECT_TRUE(lisp.flag("Get_FlgSucc"));
  EXPECT_EQ(lisp.text("Get_Ver"), "Quillane Вер: 0.1.0 Quillane для Linux");

  // Without quillaneD.ini the server starts silently with the defaults
  // (no library, a time limit of 5 s); boxes would reach standard error.
  serverIni("");
  fs::path errors = homeDir() / "stderr.txt";
  // Redirects descriptor 2 itself, not a C++ stream, because a server started from here on
  // inherits the descriptor. It is put back before the checks, so their failure messages still
  // reach the real standard error.
  int saved = dup(2), file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  Lisp quiet{create()};
  std::string resp = quiet.text("Get_Resp");
  std::string tint = quiet.eval("(PROGN (SYSARGC))");
  quiet.object.reset();
  dup2(saved, 2);
  ::close(saved);
  ::close(file);
  EXPECT_EQ(resp, "");
  EXPECT_EQ(tint, "0");
  std::ifstream in(errors);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).find("[Quillane]"), std::string::npos);
}

TEST_F(PellionTest, ResultsValuesAndStatistics) {
  Lisp lisp{create()};
  EXPECT_EQ(lisp.eval("(PLUS 1 2)"), "3");
  EXPECT_TRUE(std::regex_match(lisp.text("Get_Stat"), std::regex("Время: \\d+\\.\\d\\d сек\\. Ячеек: \\d+ Атомов: \\d+/\\d+")))
      << lisp.text("Get_Stat");
  // Several values come back one to a line, each with its own line end, whereas a single value has
  // none.
  EXPECT_EQ(lisp.eval("(VALUES 1 2 3)"), "1\n2\n3\n");
  EXPECT_EQ(lisp.eval("5"), "5");
  EXPECT_EQ(lisp.eval("  (PLUS 1 2) (CAR 5)"), "3");  // the rest of the text is dropped with its note
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "");
  EXPECT_EQ(lisp.eval("(PROGN (PRINT \"Привет\") (TERPRI) 7)"), "7");
  EXPECT_EQ(lisp.text("Get_Output"), "\"Привет\"\n");
  EXPECT_EQ(lisp.text("Get_LastExpr"), "(PROGN (PRINT \"Привет\") (TERPRI) 7)");
  EXPECT_EQ(lisp.eval("(STAT)"), "T");
  EXPECT_EQ(lisp.eval("(PLUS 1 2)"), "3");
  // Only the PLUS evaluated after (STAT) is counted; the calls made earlier in this test do not
  // appear.
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "\n*** Статистика обращений ***\nPLUS .....................  1\n");
  EXPECT_EQ(lisp.eval("(SYSMODE)"), "3");
}

TEST_F(PellionTest, ErrorsReaderErrorsAndTheTimeLimit) {
  Lisp lisp{create()};
  EXPECT_EQ(lisp.eval("(CAR 5)"), "ERRSTATE");
  EXPECT_EQ(lisp.text("Get_Errormessage"), "Аргумент CAR - атом 5");
  // A Lisp error is an ordinary answer: the text is ERRSTATE but the success flag stays true. The
  // flag drops when a builtin throws a C++ exception, as AThrowingBuiltinTakesTheFailurePath
  // shows.
  EXPECT_TRUE(lisp.flag("Get_FlgSucc"));
  lisp.eval("(PLUS 1 2)");
  const std::string stat = lisp.text("Get_Stat");
  EXPECT_EQ(lisp.eval("(PLUS 1 2))"), "ERRSTATE");
  EXPECT_EQ(lisp.text("Get_Errormessage"), "Нарушен баланс скобок или неверна скобочная структура");
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "");
  // For a time below 10 s the first 24 bytes are the time alone: 12 for "Время: " (a Cyrillic
  // letter takes two bytes in UTF-8), 5 for digits such as "0.00 " and 7 for "сек.". So the
  // rejected statement must show the same time as the one before it, while cells and atoms are not
  // compared.
  EXPECT_EQ(lisp.text("Get_Stat").substr(0, 24), stat.substr(0, 24));

  lisp.call("Set_time", {Variant::ofInt(100)});
  auto start = std::chrono::steady_clock::now();
  // The loop has no exit of its own, so only the limit set above can end it. The answer is
  // BRKSTATE, which a client can tell from the ERRSTATE of an error.
  EXPECT_EQ(lisp.eval("(LOOP (PLUS 1 1))"), "BRKSTATE");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "Допустимое время вычислений истекло");
  // A timeout must leave the object usable, and its message must not carry over to the next
  // statement.
  EXPECT_EQ(lisp.eval("(PLUS 2 2)"), "4");
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "");
}

TEST_F(PellionTest, TraceLinesJoinTheSystemMessage) {
  Lisp lisp{create()};
  lisp.eval("(DEFUN F (X) (PLUS X 1))");
  lisp.eval("(TRACE F)");
  EXPECT_EQ(lisp.eval("(F 1)"), "2");
  // Each trace line begins with its line break, so the text starts with an empty line and has no
  // break at the end.
  EXPECT_EQ(lisp.text("Get_Sysmessage"),
            "\n[0000] Вход в функцию F Аргументы: 1\n[0000] Возврат из функции F Результат: 2");
}

TEST_F(PellionTest, BlobListingsHave79ColumnsAndJoinTheResponseText) {
  Lisp lisp{create()};
  lisp.eval("(BLOCREATE 'B 17)");
  // The text fills the 17 bytes exactly: 12 for the six Cyrillic letters and 5 for "abcde". With
  // 16 bytes to a row, the last byte falls on a second row, numbered 17 because positions count
  // from 1. In the right-hand column a two-byte letter is followed by a blank, so it still takes
  // two places and the column stays 16 wide (12 + 4).
  lisp.eval("(STR2BLO 'B \"Приветabcde\" 1)");
  const std::string lines =
      "\n00000001 | D0 9F D1 80 D0 B8 D0 B2 | D0 B5 D1 82 61 62 63 64 | П р и в е т abcd"
      "\n00000017 | 65                      |                         | e               "
      "\n";
  // Without a file the listing goes to the response text, which joins the
  // system message after the statement.
  EXPECT_EQ(lisp.eval("(BLODUMP* 'B)"), "T");
  EXPECT_EQ(lisp.text("Get_Output"), "");
  EXPECT_EQ(lisp.text("Get_Sysmessage"), lines);
  // With a file it is written there and stays in the output text.
  const fs::path file = homeDir() / "listing.txt";
  lisp.eval("(FILOPEN 'F \"" + file.string() + "\" 1)");
  EXPECT_EQ(lisp.eval("(BLODUMP* 'F 'B)"), "T");
  EXPECT_EQ(lisp.text("Get_Output"), lines);
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "");
  // Closed before the file is read back. The file ends in one line break more than the output text
  // does.
  lisp.eval("(FILCLOSE 'F)");
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), lines + "\n");
}

TEST_F(PellionTest, CollectionAfterGrowthUnlessManual) {
  // Each round puts a new number, 100000 to 119999, on the front of L, so the list grows by 20000
  // cells. Setting L to NIL at the end drops them all, which gives the collection something to
  // reclaim.
  const std::string grow = "(PROGN (SETQ L NIL) (DOTIMES (I 20000) (SETQ L (CONS (PLUS I 100000) L))) (SETQ L NIL) 1)";
  Lisp automatic{create()};
  EXPECT_EQ(automatic.eval(grow), "1");
  EXPECT_NE(automatic.text("Get_Sysmessage").find("Утилизировано ячеек: "), std::string::npos);
  automatic.object.reset();
  // MGC=1 is what separates the two halves: the same statement must now run without any report of
  // reclaimed cells. It is written before create() so that the new object starts with it.
  serverIni("MGC=1\nTINT=0\n");
  Lisp manual{create()};
  EXPECT_EQ(manual.eval(grow), "1");
  EXPECT_EQ(manual.text("Get_Sysmessage").find("Утилизировано"), std::string::npos);
}

TEST_F(PellionTest, ArgumentsAndHomeFolder) {
  Lisp lisp{create()};
  // The indexes 101 and -2 are refused with error 9, while -1, 0 and 1 are accepted below.
  EXPECT_EQ(lisp.failing("Set_Argv", {Variant::ofShort(101), Variant::ofString("x")}), 9);
  EXPECT_EQ(lisp.failing("Set_Argv", {Variant::ofShort(-2), Variant::ofString("x")}), 9);
  lisp.call("Set_Argv", {Variant::ofShort(-1), Variant::ofString("4242")});
  lisp.call("Set_Argv", {Variant::ofShort(0), Variant::ofString("script.lsp")});
  lisp.call("Set_Argv", {Variant::ofShort(1), Variant::ofString("один")});
  // Storing arguments does not raise the count; it stays 0 until Set_Argc sets it.
  EXPECT_EQ(lisp.eval("(SYSARGC)"), "0");
  lisp.call("Set_Argc", {Variant::ofShort(1)});
  EXPECT_EQ(lisp.eval("(SYSARGC)"), "1");
  EXPECT_EQ(lisp.eval("(SYSARGV 1)"), "\"один\"");
  EXPECT_EQ(lisp.eval("(SYSARGV 2)"), "NIL");
  EXPECT_EQ(lisp.failing("SEval", {}), Fail::ArgumentCount);
  EXPECT_EQ(lisp.failing("NoSuchMember", {}), Fail::NoMember);

  EXPECT_EQ(lisp.eval("(SYSHOME)"), "\"\"");
  const fs::path w = homeDir() / "work";
  fs::create_directories(w);
  lisp.call("Set_HomeDir", {Variant::ofString(w.string())});
  // Naming a folder that does not exist is not a failed call, but the home set just before stays
  // in force.
  lisp.call("Set_HomeDir", {Variant::ofString((homeDir() / "missing").string())});
  EXPECT_EQ(lisp.eval("(SYSHOME)"), "\"" + w.string() + "\"");
  EXPECT_EQ(lisp.eval("(WRS)"), "ERRSTATE");
  EXPECT_EQ(lisp.text("Get_Errormessage"), "WRS: Опущено имя файла");
  EXPECT_EQ(lisp.eval("(WRS \"state.lsp\")"), "T");
  EXPECT_TRUE(fs::exists(w / "state.lsp"));
}

TEST_F(PellionTest, ReadFromTheClientsInput) {
  Lisp lisp{create()};
  EXPECT_EQ(lisp.eval("(READ)"), "NIL");
  EXPECT_FALSE(lisp.flag("Get_FlgTerm"));
  // The first READ takes three lines until its bracket closes. "(PLUS", an emptied comment line
  // and "1 2) " (its tail cut off) each get a blank after them, which gives the two blanks after
  // PLUS and the two at the end of Get_LastExpr.
  auto input = std::make_shared<Lines>(std::deque<std::string>{"(PLUS", ";; only a comment", "1 2) // tail", "",
                                                                  "(LIST \"a;;\"", "\")\")"});
  lisp.call("Set_Stinp", {Variant::ofObject(input)});
  EXPECT_EQ(lisp.eval("(READ)"), "(PLUS 1 2)");
  EXPECT_EQ(lisp.text("Get_LastExpr"), "(PLUS  1 2)  ");  // lines trimmed, then cut, joined by blanks
  EXPECT_EQ(lisp.eval("(READ)"), "NIL");  // an empty line at depth 0
  // A ";;" inside a string cuts the line there too, leaving the list open.
  EXPECT_EQ(lisp.eval("(READ)"), "(LIST \"a \")");
  // The flag rises when ReadLine fails at the end of the input. An empty line also answers NIL but
  // leaves the flag down, so a client needs the flag to tell the two apart.
  EXPECT_FALSE(lisp.flag("Get_FlgTerm"));
  EXPECT_EQ(lisp.eval("(READ)"), "NIL");
  EXPECT_TRUE(lisp.flag("Get_FlgTerm"));
}

TEST_F(PellionTest, RdsFromTheWorkingHome) {
  Lisp lisp{create()};
  const fs::path w = homeDir() / "rds";
  fs::create_directories(w);
  writeFile(w / "a.lsp", "1\n2\n(CAR 5)\n(SETQ NEVER 4)\n");
  lisp.call("Set_HomeDir", {Variant::ofString(w.string())});
  EXPECT_EQ(lisp.eval("(RDS \"a.lsp\")"), "T");
  // RDS answers T even for a file with errors, so the outcome has to be read from the message. The
  // message lists the result of each expression up to and including the one that failed.
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "Файл " + (w / "a.lsp").string() + " загружен c ошибками\n1\n2\nERRSTATE\n");
  EXPECT_EQ(lisp.text("Get_Errormessage"), "Аргумент CAR - атом 5");
  // Loading stops at the first error, so the SETQ after (CAR 5) never ran.
  EXPECT_EQ(lisp.eval("(BOUNDP 'NEVER)"), "NIL");
  writeFile(w / "b.lsp", "(SETQ B 2)\n(PLUS B 3)\n");
  EXPECT_EQ(lisp.eval("(RDS \"b.lsp\")"), "T");
  EXPECT_EQ(lisp.text("Get_Sysmessage"), "Файл " + (w / "b.lsp").string() + " успешно загружен\n2\n5\n");
  lisp.eval("(RDS \"no.lsp\")");
  EXPECT_EQ(lisp.text("Get_Errormessage"), "RDS: Файл " + (w / "no.lsp").string() + " не найден!");
}

TEST_F(PellionTest, ExitAndTheEndOfTheProcess) {
  Lisp lisp{create()};
  const std::vector<pid_t> servers = support::childProcesses();
  // The count of one also requires that the servers of earlier tests have ended.
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(lisp.eval("(EXIT)"), "NIL");
  // EXIT only raises the flag. The server goes on answering and the flag stays up, so it is the
  // client that has to let go of the object.
  EXPECT_TRUE(lisp.flag("Get_FlgTerm"));
  EXPECT_EQ(lisp.eval("(PLUS 1 2)"), "3");
  EXPECT_TRUE(lisp.flag("Get_FlgTerm"));

  Lisp other{create()};
  lisp.eval("(SETQ A 1)");
  EXPECT_EQ(lisp.eval("A"), "1");
  // Each object has its own variables: A was set through the first one and is unbound in the
  // second.
  EXPECT_EQ(other.eval("A"), "ERRSTATE");
  lisp.object.reset();
  other.object.reset();
  EXPECT_TRUE(processGone(servers[0]));
  EXPECT_TRUE(support::childProcesses().empty());
}

TEST_F(PellionTest, AKilledClientEndsItsServer) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t client = fork();
  if (client == 0) {  // the class built in, so the child leaves the parent's store alone
    automation::addProgramClass("Quillane.KilledClient", PELLION_PATH);
    ObjectRef object;
    CallFailure failure;
    if (!automation::createObject("Quillane.KilledClient", object, failure)) _exit(1);
    // Asked in the forked client, so the list holds that client's own children. The SIGKILL below
    // runs no destructors, so the object is never released and the server has to end without being
    // told.
    pid_t server = support::childProcesses().at(0);
    (void)!write(report[1], &server, sizeof server);
    ::kill(getpid(), SIGKILL);
  }
  pid_t server = 0;
  ASSERT_EQ(read(report[0], &server, sizeof server), ssize_t(sizeof server));
  waitpid(client, nullptr, 0);
  // The server was started by the client and is not a child of this process, so waitpid cannot
  // follow it and /proc is polled instead.
  EXPECT_TRUE(processGone(server));
  ::close(report[0]);
  ::close(report[1]);
}

TEST_F(PellionTest, MembersInOrder) {
  Lisp lisp{create()};
  const std::vector<MemberInfo> members = lisp.object->members();
  std::vector<std::string> names;
  for (const MemberInfo& mi : members) names.push_back(mi.name);
  EXPECT_EQ(names, (std::vector<std::string>{"About", "Set_Stinp", "Set_conHwnd", "Get_Sysmessage",
                                              "Get_Errormessage", "Get_Output", "Get_Resp", "Get_Stat",
                                              "Get_FlgSucc", "Get_FlgTerm", "Get_Ver", "Get_LastExpr", "SEval",
                                              "Set_time", "Set_Argc", "Set_Argv", "Config", "Set_HomeDir"}));
  // Positions count from 0: 15 is Set_Argv and 6 is Get_Resp in the list above.
  ASSERT_EQ(members[15].parameters.size(), 2u);
  EXPECT_EQ(members[15].parameters[0].name, "i");
  EXPECT_EQ(members[6].returnType, VarType::String);
  EXPECT_FALSE(lisp.flag("Config"));  // no display: nothing shown, nothing accepted
}

// ---- the class in this process ----

struct InProcess {
  InProcess() { m.host = &host; }
  // Members are destroyed in reverse order, so host goes before m. Pointing m back at its own host
  // first keeps it from holding a dangling pointer while it is destroyed.
  ~InProcess() { m.host = m.ownHost.get(); }
  // Must stay declared before host, whose initializer takes a reference to it.
  Machine m{serverOmits};
  ServerHost host{m};
};

TEST_F(PellionTest, AThrowingBuiltinTakesTheFailurePath) {
  InProcess p;
  auto lisp = std::make_shared<ClsLisp>(p.m);
  Lisp client{lisp};
  // Patches the table of this one machine by reference, so the replaced handler is the one the
  // next statement calls.
  auto& plus = p.m.builtins[std::size_t(p.m.builtinIds.at(u"PLUS"))];
  plus.direct = {};  // every call goes to the handler
  plus.handler = [](Machine&, Obj*) -> Ref { throw std::runtime_error("test"); };
  // The type of the exception picks the answer: runtime_error gives code 5, bad_alloc gives code
  // 7, and out_of_range gives the text about an unexpected end of the list.
  EXPECT_EQ(client.eval("(PLUS 1 2)"),
            "Код ошибки=5\nОписание=Недопустимый вызов процедуры или аргумент\nS-выражение=(PLUS 1 2)\nLast Funct =");
  EXPECT_FALSE(client.flag("Get_FlgSucc"));
  plus.handler = [](Machine&, Obj*) -> Ref { throw std::bad_alloc(); };
  EXPECT_TRUE(client.eval("(PLUS 1 2)").starts_with("Код ошибки=7\nОписание=Недостаточно памяти\n"));
  plus.handler = [](Machine&, Obj*) -> Ref { throw std::out_of_range("end"); };
  EXPECT_TRUE(client.eval("(PLUS 1 2)").starts_with(
      "Неожиданный конец списка\nИсходное S-выражение =(PLUS 1 2)\nПоследняя функция    =\nГлубина вложенности  ="));
  // The exceptions left the evaluator halfway through a call, so the depth must have been brought
  // back to 0 for later statements to start clean.
  EXPECT_EQ(p.m.evalDepth, 0);
  EXPECT_EQ(client.eval("(TIMES 2 3)"), "6");
  EXPECT_TRUE(client.flag("Get_FlgSucc"));
}

TEST_F(PellionTest, TheServersRegistry) {
  InProcess p;
  auto lisp = std::make_shared<ClsLisp>(p.m);
  Lisp client{lisp};
  int builtins = 0;
  // An atom with either class bit counts once, even if it had both. The expected total has to
  // change whenever a builtin is added to or left out of the server's set.
  p.m.objList.forEach([&](Atom* a) { builtins += (a->cls & (Cls::Subr | Cls::Fsubr)) ? 1 : 0; });
  EXPECT_EQ(builtins, 401);
  EXPECT_EQ(p.m.objList.find(u"CLS"), nullptr);
  EXPECT_EQ(p.m.objList.find(u"WRITEIMAGE"), nullptr);
  EXPECT_EQ(client.eval("(ECHO T)"), "ERRSTATE");
  EXPECT_EQ(client.text("Get_Errormessage"), "Call_Fsubr: Не найдена функция ECHO");
  EXPECT_EQ(client.eval("(PRINTLINE 'A)"), "A");
  EXPECT_EQ(client.call("Get_Output", {Variant::ofShort(1)}).s, "A\n");  // cP: UTF-8 either way
}

// The server's dialogs have no owner: they are on top from the start, the
// watcher brings them to the front, and they stay up, modal, for as long as
// the user takes.
struct OwnerlessHost : QtHost {
  void appendOutput(TextView) override {}
  bool serverWindows() const override { return true; }
};

TEST_F(PellionTest, AWatchedDialogWaitsForTheUsersChoice) {
  OwnerlessHost host;
  DialogWatcher watcher;
  QDialog other;
  other.setWindowTitle(QStringLiteral("Другое"));
  other.show();
  watcher.start();
  // A visible window with another title is not taken for the dialog, so the watcher stays active.
  EXPECT_FALSE(watcher.pass());
  EXPECT_TRUE(watcher.active());
  other.hide();  // no window to own the dialog

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("choice.lsp"));
  QFile(file).open(QIODevice::WriteOnly);
  bool upAfterTwoSeconds = false;
  // Armed before chooseOpenFile, which does not return until the dialog closes; the timer fires
  // inside the dialog's own event loop. The name is typed and confirmed here, and without that the
  // test would hang. A failed ASSERT leaves only this lambda.
  QTimer::singleShot(2000, &other, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    upAfterTwoSeconds = dialog->isVisible();
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(watcher.active());  // found it and stopped
    // This is the object name of the edit field in Qt's own file dialog; a native dialog would
    // have no such child.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QFileInfo(file).fileName());
    QTest::keyClick(name, Qt::Key_Return);
  });
  Text chosen = host.chooseOpenFile(u"Все файлы|*.*", txt(dir.path()), u"Открыть");
  EXPECT_TRUE(upAfterTwoSeconds);
  EXPECT_EQ(toUtf8(chosen), file.toStdString());
}

}  // namespace
