// The lines of setup.log as tellisk writes them and what morrick reads back.
#include "setup/setuplog.h"

#include <gtest/gtest.h>

#include <regex>

using namespace ql::setup;

namespace {

// 2026-03-04 05:06:07 local time.
std::time_t sampleTime() {
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 give March 2026.
  tm.tm_year = 126;
  tm.tm_mon = 2;
  tm.tm_mday = 4;
  tm.tm_hour = 5;
  tm.tm_min = 6;
  tm.tm_sec = 7;
  // Minus one lets mktime work out whether summer time applies, so the hour stays 5 in the local
  // zone.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The names lie on both sides of the column width. With 13 characters, libplinder.so gets 17
// blanks of padding and one as separator, which makes 18; names of 30 and 31 characters get the
// separator alone, and the longer one is not cut.
TEST(SetupLogLine, ComponentNamesArePaddedTo30) {
  const std::time_t t = sampleTime();
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"libplinder.so", "03-04-2026 05:06:07 libplinder.so" + std::string(18, ' ') + "{ID}"},
      {std::string(30, 'a'), "03-04-2026 05:06:07 " + std::string(30, 'a') + " {ID}"},
      {std::string(31, 'b'), "03-04-2026 05:06:07 " + std::string(31, 'b') + " {ID}"},
  };
  for (const Case& c : cases) EXPECT_EQ(componentLine(t, c.name, "{ID}"), c.expected) << c.name;
  EXPECT_EQ(markerLine(t, "*;lsp;Quillane.1"), "03-04-2026 05:06:07 *;lsp;Quillane.1");
  EXPECT_EQ(fileLine(t, "share/quillane/a b.txt"), "03-04-2026 05:06:07 *;file;share/quillane/a b.txt");
}

TEST(SetupLogLine, LogKeepsComponentsThenAssociationsThenFiles) {
  SetupLog log;
  // The entries arrive in the reverse of the expected order, so the grouping must come from the
  // log itself.
  log.file("bin/ostrane");
  log.association("*;lsp;Quillane.1");
  log.component("libplinder.so", "{X}");
  const std::string text = log.text();
  const std::regex shape(
      "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d libplinder\\.so {18}\\{X\\}\n"
      "[^\n]* \\*;lsp;Quillane\\.1\n[^\n]* \\*;file;bin/ostrane\n");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST(SetupLogLine, ReaderTakesComponentsBeforeTheFirstMarkerAndEveryFile) {
  const LogContents log = readSetupLog(
      "01-02-2026 10:00:00 libplinder.so                  {A}\r\n"
      "\n"
      "   01-02-2026 10:00:00   libother.so {B}   \n"
      "01-02-2026 10:00:00 *;lsp;Quillane.1\n"
      "01-02-2026 10:00:00 late.so {C}\n"
      "01-02-2026 10:00:00 *;file;bin/ostrane\n"
      "01-02-2026 10:00:00 *;file;share/quillane/a b.txt  \n"
      "01-02-2026 10:00:00 *;file;../outside\n"
      "broken\n"
      "01-02-2026 10:00:00 *;li;Quillane.2");
  // late.so is left out because it follows a marker line. Carriage returns, empty lines and outer
  // blanks do not disturb the reader.
  EXPECT_EQ(log.components, (std::vector<std::string>{"libplinder.so", "libother.so"}));
  // Blanks inside a name are kept and those at the end dropped. The path leading upwards comes
  // back unchanged, so whoever removes files must refuse it.
  EXPECT_EQ(log.files, (std::vector<std::string>{"bin/ostrane", "share/quillane/a b.txt", "../outside"}));
}

}  // namespace
