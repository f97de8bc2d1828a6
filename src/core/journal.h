// The session journal's lines: "<<< date time text >>>" lines and the
// records of inputs and results, written while the machine's journal is
// open (Machine::journal). A journal that refuses a line is closed and the
// user told. Start-up opens and closes it (LOG*, UNLOG*, the LOG setting).
#pragma once

#include <filesystem>

#include "platform/text.h"

namespace ql {

class Machine;

// The current local date and time as "12-31-2016 23:05:09".
Text dateTimeStamp();

// "quillane.log" in the home folder.
std::filesystem::path journalPath();

// "<<< <date> <time> <text> >>>", while the journal is open.
void journalLine(Machine& m, TextView text);
// A record: the date and time on a line, then the text's lines.
void journalRecord(Machine& m, TextView text);

}  // namespace ql
