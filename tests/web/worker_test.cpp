/*
 * Checks the web worker at two levels. The Varnex tests start the real program through
 * VarnexProcess over a temporary site, send it marker-ended requests, and look at the HTML of its
 * replies and the files it leaves in the site. The WebText and WebWatchdog tests call the text,
 * framing and serving code within this process instead. A started worker sends a start reply of
 * its own accord, which has to be read before the first evaluation, or each later reply would be
 * taken for the one before it. Variables live in the worker, so the requests of a test build on
 * one another.
 */
#include "web/worker.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/lisp_test.h"
#include "web/request.h"
#include "web/workspace.h"
#include "web/worker_harness.h"

namespace ql {
namespace {

class Varnex : public TempHome {
 protected:
  std::string startReply(VarnexProcess& w) { return w.reply(); }
  std::string site(const std::string& name) { return (home_ / name).string(); }
};

// The tail of a successful start reply. Configuration errors come before it, so tests compare the
// end and not the whole.
const std::string Banner =
    "<font color=navy>WEB-компонента Quillane готова к работе<br></td></tr></table>";

// A text as the reply shows it: blanks are non-breaking.
std::string nb(std::string text) {
  // The replacement contains no blank itself, so the loop comes to an end.
  for (std::size_t at; (at = text.find(' ')) != std::string::npos;) text.replace(at, 1, "&nbsp;");
  return text;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Varnex, StartReplyReportsTheConfigurationAndTheInstanceLimit) {
  {
    // The block ends this worker before the next one starts, so it does not count against the
    // instance limit tested below.
    VarnexProcess w(home_);
    std::string start = w.reply();
    EXPECT_TRUE(endsWith(start, Banner)) << start;
    EXPECT_EQ(start.find("font color=red"), std::string::npos);
  }
  // Both values are refused: TINT=2999 is out of range, while other tests here run with 0 and
  // 3000. A wrong value is reported in red and the worker starts all the same.
  writeFile("quillane.ini", "TINT=2999\nINST=0\n");
  VarnexProcess first(home_);
  std::string start = first.reply();
  EXPECT_NE(start.find("<font color=red>В ini-файле неверен параметр tInt!<br>"), std::string::npos) << start;
  EXPECT_NE(start.find("<font color=red>В ini-файле неверен параметр INST!<br>"), std::string::npos);
  EXPECT_TRUE(endsWith(start, Banner));
  VarnexProcess second(home_);  // INST fell back to 1: the site has its worker
  std::string refused = second.reply();
  EXPECT_TRUE(endsWith(refused, "<font color=Red>#ERROR#<br></td></tr></table>")) << refused;
  // A refused worker still sends its start reply and then ends by itself, while the first one
  // keeps working.
  EXPECT_TRUE(second.ended(5000));
  EXPECT_NE(first.eval("(PLUS 1 2)").find(">3<"), std::string::npos);
}

TEST_F(Varnex, FramingAndCommands) {
  VarnexProcess w(home_);
  w.reply();
  w.sendRaw("\x06\x06\x06");  // an empty request has no reply
  // One request arrives in three writes, with even the marker split, and must give one reply.
  w.sendRaw("(PLUS 1");
  w.sendRaw(" 2)\x06");
  w.sendRaw("\x06\x06");
  std::string first = w.reply();
  EXPECT_NE(first.find(">3<"), std::string::npos) << first;
  // The reverse case: two requests in one write give two replies, in order.
  w.sendRaw("(PLUS 2 2)\x06\x06\x06(PLUS 3 3)\x06\x06\x06");
  EXPECT_NE(w.reply().find(">4<"), std::string::npos);
  EXPECT_NE(w.reply().find(">6<"), std::string::npos);
  // A message that starts with \x06 is a command and gets no reply. QUIT has to match in full, so
  // the trailing blank spoils it, whereas PING allows text after it.
  w.send("\x06QUIT ");  // not QUIT: discarded
  w.send("\x06PING and more");
  EXPECT_FALSE(w.ended(200));
  w.send("\x06quit");
  EXPECT_TRUE(w.ended(5000));
}

TEST_F(Varnex, RepliesAreRowsOfEscapedText) {
  VarnexProcess w(home_);
  w.reply();
  std::string sum = w.eval("(PLUS 1 2)");
  // The first row repeats the request, with its blanks made non-breaking.
  EXPECT_NE(sum.find("<tr><td bgcolor=#DDFFFF style=\"font-size:14px;font-family:monospace;color:navy;font-weight:700;\">(PLUS&nbsp;1&nbsp;2)"),
            std::string::npos) << sum;
  EXPECT_NE(sum.find("color:blue;font-weight:700;\">3</td></tr>"), std::string::npos);
  // The pattern allows times below 0.1 seconds only, and the cell count follows in the same line.
  EXPECT_TRUE(std::regex_search(sum, std::regex("color:navy;font-weight:700;\">\\(0\\.0\\d&nbsp;сек\\.\\)&nbsp;Ячеек:")));
  EXPECT_TRUE(endsWith(sum, "</b></font></td></tr></table>"));
  // With several values the first, which is the main one, is shown last: 2, 3, then 1.
  EXPECT_NE(w.eval("(VALUES 1 2 3)").find(">2<br>3<br>1</td>"), std::string::npos);
  std::string unbalanced = w.eval("(PLUS 1");
  EXPECT_EQ(unbalanced.find("сек."), std::string::npos);
  // An unbalanced request is not evaluated: its echo stays empty, the error follows in red, and
  // there is no line with the time.
  EXPECT_NE(unbalanced.find("color:navy;font-weight:700;\"></td></tr><tr><td bgcolor=#EEEEEE style=\"font-size:14px;font-family:monospace;color:red;"),
            std::string::npos) << unbalanced;
  // The value is shown as a Lisp string, so its quotation marks are escaped along with the markup
  // inside it.
  std::string escaped = w.eval("(STRCAT \"<b>\" \"&\")");
  EXPECT_NE(escaped.find("&quot;&lt;b&gt;&amp;&quot;"), std::string::npos) << escaped;
  EXPECT_EQ(escaped.find("<b>&"), std::string::npos);
  EXPECT_NE(w.eval("(ITER (FOR L IN-FILE \"quillane.ini\") (COLLECTING L))").find(nb("Iter: конструция")),
            std::string::npos) << "no file of the site through ITER";
  std::string longName(200, 'A');
  std::string wrapped = w.eval("'" + longName);
  // Long text is broken after 79 characters: 79 + 79 + 42 makes the 200 letters of the name.
  EXPECT_NE(wrapped.find(std::string(79, 'A') + "<br>" + std::string(79, 'A') + "<br>" + std::string(42, 'A')),
            std::string::npos);
}

TEST_F(Varnex, AFailedRequestLeavesTheVariablesAsTheyWere) {
  VarnexProcess w(home_);
  w.reply();
  w.eval("(SETQ X 1)");
  std::string failed = w.eval("(PROGN (SETQ X 2) (CAR 5))");
  EXPECT_NE(failed.find("color:red"), std::string::npos);
  EXPECT_NE(w.eval("X").find("color:blue;font-weight:700;\">1</td>"), std::string::npos);
  // The copies for a request are made after the reply before it: a change
  // made in between, even inside a value, is what a failure returns to.
  w.eval("(SETQ L (LIST 1 2 3))");
  w.eval("(RPLACA L 9)");
  // Changes both the inside of L and the value of X before it fails. The list must return to 9,
  // the result of the last successful request, and to neither the original 1 nor the 7.
  w.eval("(PROGN (RPLACA L 7) (SETQ X 3) (CAR 5))");
  std::string l = w.eval("L");
  EXPECT_NE(l.find("color:blue;font-weight:700;\">" + nb("(9 2 3)") + "</td>"), std::string::npos) << l;
  // A request that succeeds keeps its change, and the failure after it must go back to 4 and not
  // to an earlier value.
  EXPECT_NE(w.eval("(PROGN (SETQ X 4) X)").find(">4<"), std::string::npos);
  w.eval("(CAR 6)");
  EXPECT_NE(w.eval("X").find("color:blue;font-weight:700;\">4</td>"), std::string::npos);
  w.eval("(SETQ C (LIST 1 2))");
  // Makes the end of C point back to its start. A copy that simply followed the links would never
  // finish.
  w.eval("(RPLACD (CDR C) C)");
  std::string after = w.eval("(PLUS 5 5)");
  EXPECT_NE(after.find(">10<"), std::string::npos) << "a circular global stops nothing";
  EXPECT_NE(w.eval("(CAR C)").find(">1<"), std::string::npos);
}

TEST_F(Varnex, TheTimeLimitBreaksARequestAndTheWorkerGoesOn) {
  writeFile("quillane.ini", "TINT=3000\n");
  VarnexProcess w(home_);
  w.reply();
  // This loop has no end of its own, so the reply depends on the limit, which has to act within
  // the ten seconds that reply() waits.
  std::string stopped = w.eval("(LOOP (SETQ N 1))");
  EXPECT_NE(stopped.find("color:blue;font-weight:700;\">BRKSTATE</td>"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("color:green;font-weight:700;\">" + nb("Допустимое время вычисления истекло") + "</td>"),
            std::string::npos);
  EXPECT_NE(w.eval("(PLUS 1 1)").find(">2<"), std::string::npos);
}

// The worker's resident memory in kB.
static long residentKb(pid_t pid) {
  // VmRSS is the present size and falls when memory is given back, unlike the peak in VmHWM.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// What a dropped list took goes back to the system after the request, so
// an idle worker does not keep the memory of its largest request.
TEST_F(Varnex, MemoryOfADroppedListGoesBackAfterTheRequest) {
  writeFile("quillane.ini", "TINT=0\n");  // the sanitizer build is slow
  VarnexProcess w(home_);
  w.reply();
  // Builds a list of 400000 elements and returns 0, so the list is not printed.
  EXPECT_NE(w.eval("(PROGN (SETQ L NIL) (DOTIMES (I 400000) (SETQ L (CONS I L))) 0)").find(">0<"),
            std::string::npos);
  const long built = residentKb(w.pid());
  EXPECT_NE(w.eval("(PROGN (SETQ L NIL) 1)").find(">1<"), std::string::npos);
  // The memory is returned after the reply that dropped the list, so measuring right then could be
  // too early. The answer to one more request shows that the step is over.
  EXPECT_NE(w.eval("2").find(">2<"), std::string::npos);  // the worker gives back after its reply
  EXPECT_LT(residentKb(w.pid()), built - 30 * 1024) << built;  // of about 50 MB
  // L starts as NIL again and the last number put in front is 999, so the freed memory is usable
  // for new lists.
  EXPECT_NE(w.eval("(PROGN (DOTIMES (I 1000) (SETQ L (CONS I L))) (CAR L))").find(">999<"), std::string::npos);
}

TEST_F(Varnex, WorkspacesStoreAndLoadListedFiles) {
  VarnexProcess w(home_);
  w.reply();
  // No USER command has come yet, so there is no folder to save into.
  EXPECT_NE(w.eval("(WRS \"prog\")").find(nb("WRS: Функция доступна только зарегистрированным пользователям")),
            std::string::npos);
  std::filesystem::create_directory(home_ / "usr_bob");
  writeFile("usr_bob/descript.ion", "0001.txt;notes;5;01/01/2026 10:00:00;\n0002.lsp;old;5;01/01/2026 10:00:00;x\n");
  w.send("\x06USER../x");
  EXPECT_NE(w.eval("(WRS \"a\")").find("зарегистрированным"), std::string::npos) << "a bad name registers no user";
  // The command has no reply, so the next eval reads its own answer.
  w.send("\x06USERbob");
  w.eval("(DEFUN F (X) (PLUS X 1))");
  std::string saved = w.eval("(WRS \"prog\" \"d\")");
  EXPECT_NE(saved.find(nb("Состояние сохранено в файле prog")), std::string::npos) << saved;
  // The file on disk has an underscore before its number, while the listing names it without one.
  EXPECT_TRUE(std::filesystem::exists(home_ / "usr_bob/_0004.lsp"));
  std::string listing = readFile("usr_bob/descript.ion");
  EXPECT_TRUE(std::regex_search(listing, std::regex("\n0004\\.lsp;prog;\\d+;\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d;d\n$")))
      << listing;
  // These names are the listing itself, the form of a stored file, and ways out of the folder. The
  // comparison after the loop shows that the refusals left the listing unchanged.
  for (const char* bad : {"descript.ion", "_0001.txt", "../x", "a/b", ".."})
    EXPECT_NE(w.eval(std::string("(WRS \"") + bad + "\")").find(nb("WRS: Недопустимое имя")), std::string::npos) << bad;
  EXPECT_EQ(readFile("usr_bob/descript.ion"), listing);
  EXPECT_NE(w.eval("(RDS \"../x\")").find(nb("Недопустимое имя")), std::string::npos);

  VarnexProcess fresh(home_ / "x");  // another site: a worker of its own
  fresh.reply();
  std::filesystem::create_directories(home_ / "x/usr_bob");
  std::filesystem::copy(home_ / "usr_bob", home_ / "x/usr_bob", std::filesystem::copy_options::recursive);
  fresh.send("\x06USERbob");
  // The name was saved as prog: loading ignores case and the reply shows the name from the
  // listing.
  std::string loaded = fresh.eval("(RDS \"PROG\")");
  EXPECT_NE(loaded.find(nb("Файл prog успешно загружен")), std::string::npos) << loaded;
  EXPECT_NE(fresh.eval("(F 6)").find(">7<"), std::string::npos);
  EXPECT_NE(fresh.eval("(RDS \"nothing\")").find(nb("RDS: Файл nothing не найден!")), std::string::npos);
}

TEST_F(Varnex, SnapshotsAndDumpPagesAreLinked) {
  VarnexProcess w(home_);
  w.reply();
  std::string none = w.eval("(VARLIST)");
  EXPECT_NE(none.find(nb("Переменных нет")), std::string::npos);
  EXPECT_NE(none.find(">NIL<"), std::string::npos);
  EXPECT_EQ(none.find("Dump/"), std::string::npos);
  // The value contains markup, so the snapshot page has to escape it as the replies do.
  w.eval("(SETQ V \"<i>\")");
  std::string vars = w.eval("(VARLIST)");
  std::smatch link;
  ASSERT_TRUE(std::regex_search(vars, link, std::regex("href=\"\\./Dump/(asso\\w+\\.html)\" target=_blank\">Просмотр снимка списка переменных")));
  std::string page = readFile("Dump/" + link[1].str());
  EXPECT_NE(page.find("&quot;&lt;i&gt;&quot;"), std::string::npos);
  EXPECT_NE(page.find("Глобальный"), std::string::npos);
  EXPECT_NE(w.eval("(OBJLIST \"car\")").find("Просмотр снимка списка объектов"), std::string::npos);
  // Tracing stays on after this request, so the next one leaves a dump and its reply links to it.
  w.eval("(DUMP*)");
  std::string traced = w.eval("(PLUS 1 2)");
  ASSERT_TRUE(std::regex_search(traced, link, std::regex("href=\"\\./Dump/(dmp\\w+\\.html)\" target=_blank\">Просмотр дампа")));
  std::string dump = readFile("Dump/" + link[1].str());
  EXPECT_NE(dump.find("PLUS вход:"), std::string::npos) << dump;
  EXPECT_TRUE(endsWith(dump, "</pre></html>\n"));
}

// A comment that starts with ;; or // goes up to the end of its line, a line end of either kind
// becomes one blank, and a blank is added at the end. A single ; starts no comment, and neither
// does ;; inside a string.
TEST(WebText, CommentsAreStrippedOutsideStrings) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"(PLUS 1 ;; two\n 2)", u"(PLUS 1   2) "},
      {u"\"a;;b\" ;; c", u"\"a;;b\"  "},
      {u"1\r\n2", u"1 2 "},
      {u"(A // x\n)", u"(A  ) "},
      {u"; one", u"; one "},
  };
  for (const Case& c : cases) EXPECT_EQ(StripRequestComments(c.in), Text(c.out)) << toUtf8(c.in);
}

TEST(WebText, MessagesAreCutAtEveryMarker) {
  MessageBuffer b;
  std::string m;
  // Two of the marker's three bytes do not end a message yet.
  b.append("A\x06\x06");
  EXPECT_FALSE(b.next(m));
  // The literal is split because B is a hex digit and would otherwise become part of the escape.
  // The six bytes after B are two markers, so an empty message follows.
  b.append("\x06" "B\x06\x06\x06\x06\x06\x06");
  ASSERT_TRUE(b.next(m));
  EXPECT_EQ(m, "A");
  ASSERT_TRUE(b.next(m));
  EXPECT_EQ(m, "B");
  ASSERT_TRUE(b.next(m));
  EXPECT_EQ(m, "");
  EXPECT_FALSE(b.next(m));
  // A marker split after a message taken from the same read.
  b.append("C\x06\x06\x06" "D\x06");
  ASSERT_TRUE(b.next(m));
  EXPECT_EQ(m, "C");
  EXPECT_FALSE(b.next(m));
  // The marker is now complete but for one byte, which comes together with the start of the next
  // message.
  b.append("\x06");
  EXPECT_FALSE(b.next(m));
  b.append("\x06" "E");
  ASSERT_TRUE(b.next(m));
  EXPECT_EQ(m, "D");
  b.append("\x06\x06\x06");
  ASSERT_TRUE(b.next(m));
  EXPECT_EQ(m, "E");
  EXPECT_FALSE(b.next(m));
  EXPECT_EQ(parseCommand(u"quit").kind, Command::Quit);
  EXPECT_EQ(parseCommand(u"QUIT ").kind, Command::Unknown);
  EXPECT_EQ(parseCommand(u"PINGx").kind, Command::Ping);
  // The case of the command word does not matter, but the name keeps its own. The name ends at
  // \x06.
  Command user = parseCommand(u"UserBoB\x06rest");
  EXPECT_EQ(user.kind, Command::User);
  EXPECT_EQ(user.user, u"BoB");
}

// A long request comes through the pipe in many reads, each of which looks
// for the marker: the time grows with the request's length, not its square.
TEST(WebText, ALongMessageInManyReadsIsCutInLinearTime) {
  const std::string read(65536, 'a');
  // Feeds the buffer the given number of 64 KiB reads, asking for a message after each as the
  // worker would, then the marker. The fastest of three runs reduces the noise.
  auto cut = [&](std::size_t reads) {
    return ql::testing::fastestOf(3, [&] {
      auto start = std::chrono::steady_clock::now();
      MessageBuffer b;
      std::string m;
      for (std::size_t k = 0; k < reads; ++k) {
        b.append(read);
        EXPECT_FALSE(b.next(m));
      }
      b.append(EndMarker);
      EXPECT_TRUE(b.next(m));
      EXPECT_EQ(m.size(), reads * read.size());
      return std::chrono::steady_clock::now() - start;
    });
  };
  using std::chrono::milliseconds;
  const auto small = cut(256), big = cut(1024);  // 16 and 64 MB
  // Four times the data should take about four times as long. The limit allows three times that,
  // 12, plus 50 ms, while quadratic growth would give 16.
  EXPECT_LT(big, 3 * 4 * small + milliseconds(50))
      << "16 MB: " << std::chrono::duration_cast<milliseconds>(small).count()
      << " ms, 64 MB: " << std::chrono::duration_cast<milliseconds>(big).count() << " ms";
}

TEST(WebText, NamesAndNumbers) {
  // The number is what stands before the dot, with more than four digits allowed. A line that does
  // not start with one gives 0.
  EXPECT_EQ(listingNumber(u"0007.lsp;x"), 7);
  EXPECT_EQ(listingNumber(u"12345.lsp;x"), 12345);
  EXPECT_EQ(listingNumber(u"*comment"), 0);
  for (const char16_t* ok : {u"prog", u"a.lsp", u"Программа"}) EXPECT_TRUE(isShownName(ok));
  // DESCRIPT.ION is refused in capitals too, so the check ignores case.
  for (const char16_t* bad : {u"", u".", u"..", u"_1.lsp", u"DESCRIPT.ION", u"a/b", u"a\\b"})
    EXPECT_FALSE(isShownName(bad)) << toUtf8(bad);
}

TEST(WebWatchdog, EndsAfterTwoIdleTicksAndPingsKeepItAlive) {
  Machine m(webOmits);
  WebHost host;
  m.host = &host;
  int toWorker[2];
  ASSERT_EQ(pipe(toWorker), 0);
  int sink = ::open("/dev/null", O_WRONLY);
  using namespace std::chrono;
  WebWorker worker(m, toWorker[0], sink, milliseconds(100));
  // serve() blocks this thread, so the pings have to come from another.
  std::thread pinger([&] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(milliseconds(60));
      // The eight bytes are the command byte, the four letters and the three of the marker.
      ASSERT_EQ(::write(toWorker[1], "\x06PING\x06\x06\x06", 8), 8);
    }
  });
  auto start = steady_clock::now();
  EXPECT_EQ(worker.serve(), 0);
  auto lasted = duration_cast<milliseconds>(steady_clock::now() - start).count();
  pinger.join();
  // Five pings take 300 ms and two idle ticks 200 more; 10 ms are allowed for timer error. The
  // write end is still open here, so the end comes from the idle ticks and not from end of file.
  EXPECT_GE(lasted, 300 + 190) << "five pings 60 ms apart, then two ticks of 100 ms";
  EXPECT_LT(lasted, 2000);
  close(toWorker[0]);
  close(toWorker[1]);
  close(sink);
}

}  // namespace
}  // namespace ql
