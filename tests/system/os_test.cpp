// Operating-system services that a transcript cannot reach: the modules of
// a started child process, and the date formats and texts of the locale.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "startup/init.h"
#include "startup/load_fixture.h"
#include "system/sysinfo.h"

namespace ql {
namespace {

using Os = LoadTest;

TEST_F(Os, ModulesOfAChildListItsExecutableFirst) {
  InitLisp(m);
  pid_t child = fork();
  if (child == 0) {
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  char exe[PATH_MAX];
  std::string expected;
  for (int tries = 0; tries < 200; ++tries) {  // until the child has become sleep
    ssize_t n = readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), exe, sizeof exe - 1);
    expected.assign(exe, std::size_t(n > 0 ? n : 0));
    if (expected.find("sleep") != std::string::npos) break;
    usleep(10000);
  }
  const std::string pid = std::to_string(child);
  EXPECT_EQ(run("(CAR (ENUMPROCESSMODULES " + pid + " 10))"), "\"" + expected + "\"");
  EXPECT_EQ(run("(CDR (ENUMPROCESSMODULES " + pid + " 1))"), "NIL");  // max 1: the executable alone
  std::string modules = run("(ENUMPROCESSMODULES " + pid + " 10)");
  EXPECT_NE(modules.find(".so"), std::string::npos) << modules;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(run("(ENUMPROCESSMODULES " + pid + " 10)"), "(NIL)");
}

TEST(DateTexts, FormatCodes) {
  std::tm t{};
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_wday = 2, t.tm_hour = 14, t.tm_min = 7, t.tm_sec = 9;
  struct Case {
    const char16_t* format;
    const char16_t* text;
  };
  for (Case c : {Case{u"dd-mm-yyyy", u"05-03-2024"}, {u"d.m.yy", u"5.3.24"}, {u"hh:mm:ss", u"14:07:09"},
                 {u"h:n:s", u"14:7:9"}, {u"yyyy/mm/dd", u"2024/03/05"}, {u"[dd]", u"[05]"},
                 {u"mmm mmmm ddd dddd", u"Mar March Tue Tuesday"}})
    EXPECT_EQ(formatDateTime(c.format, t), c.text) << toUtf8(c.format);
}

// A 12-hour marker anywhere in the format puts the hours on the 12-hour
// clock: midnight is 12 AM, noon 12 PM.
TEST(DateTexts, TwelveHourMarkers) {
  struct Case {
    int hour;
    const char16_t* format;
    const char16_t* text;
  };
  for (Case c : {Case{14, u"h:n:s AM/PM", u"2:7:9 PM"}, {14, u"hh:mm am/pm", u"02:07 pm"},
                 {9, u"AM/PM h:nn", u"AM 9:07"}, {0, u"h:nn A/P", u"12:07 A"}, {12, u"h a/p", u"12 p"},
                 {23, u"hh:nn AMPM", u"11:07 PM"}, {0, u"hh:nn", u"00:07"}}) {
    std::tm t{};
    t.tm_hour = c.hour, t.tm_min = 7, t.tm_sec = 9;
    EXPECT_EQ(formatDateTime(c.format, t), c.text) << c.hour << " " << toUtf8(c.format);
  }
}

}  // namespace
}  // namespace ql
