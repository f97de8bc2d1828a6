/*
 * Stamps and writes the session journal's lines through one gate, writeJournal, which does nothing
 * while the journal is closed. The first refused line closes it, so the rest of a record is
 * dropped and the user is told once.
 */
#include "core/journal.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

#include "core/dump.h"
#include "core/machine.h"
#include "platform/failures.h"
#include "platform/paths.h"

namespace ql {

namespace {

Text twoDigits(int v) { return ascii(std::string(v < 10 ? "0" : "") + std::to_string(v)); }

// The journal closed after it refused a line, and the user told.
void journalWriteFailed(Machine& m) {
  // Read first, since fclose may change errno.
  const int32_t failure = failureNumber(errno);
  // The pointer is cleared before the host is called, so anything journalled from there finds the
  // journal closed.
  std::fclose(std::exchange(m.journal, nullptr));
  m.host->onJournalSwitched(false);
  m.host->message(writeFailureMessage(fromUtf8(journalPath().string()), failure));
}

void writeJournal(Machine& m, TextView text) {
  if (m.journal && !writeLine(m.journal, text)) journalWriteFailed(m);
}

}  // namespace

Text dateTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return twoDigits(tm.tm_mon + 1) + u"-" + twoDigits(tm.tm_mday) + u"-" +
         ascii(std::to_string(tm.tm_year + 1900)) + u" " + twoDigits(tm.tm_hour) + u":" +
         twoDigits(tm.tm_min) + u":" + twoDigits(tm.tm_sec);
}

std::filesystem::path journalPath() { return homeFolder() / "quillane.log"; }

void journalLine(Machine& m, TextView text) {
  if (m.journal) writeJournal(m, u"<<< " + dateTimeStamp() + u" " + Text(text) + u" >>>");
}

// Empty pieces between line ends are left out; the last piece is always written.
void journalRecord(Machine& m, TextView text) {
  writeJournal(m, dateTimeStamp());
  for (;;) {
    std::size_t end = text.find_first_of(u"\r\n");
    if (end == TextView::npos) break;
    // A CR LF pair leaves an empty piece between its two characters, skipped here; text ending in
    // a line break still ends with an empty line.
    if (end > 0) writeJournal(m, text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  writeJournal(m, text);
}

}  // namespace ql
