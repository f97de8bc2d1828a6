// Program control and the two record files. STOP* stops the evaluation,
// EXIT ends the program after closing what it holds open, LOG* and UNLOG*
// open and close the session journal "quillane.log", DUMP* switches the
// dump trace on into a dump file (UNDUMP* is the dispatcher's). Dates and
// times in both files read mm-dd-yyyy hh:mm:ss whatever the locale.
#pragma once

#include <filesystem>
#include <span>

#include "core/builtins.h"

namespace ql {

// The current local date and time as "12-31-2016 23:05:09".
Text dateTimeStamp();

// The file a name given to WRS, DUMP* or GRWSAVEPIC stands for. The server
// takes a name without a folder in its working home (the current folder
// while that is empty); the other programs take it as programPath does.
std::filesystem::path lispFilePath(Machine& m, TextView name);

// "quillane.log" in the home folder.
std::filesystem::path journalPath();
// Opens the journal in the home folder for appending and writes its opening
// line; false when it cannot be opened.
bool openJournal(Machine& m);
// Writes the closing line and closes the journal, if it is open.
void closeJournal(Machine& m);
// "<<< <date> <time> <text> >>>", while the journal is open.
void journalLine(Machine& m, TextView text);
// A record: the date and time on a line, then the text's lines.
void journalRecord(Machine& m, TextView text);


// The five lines of a dump block ("", "***", the line, "***", ""), without
// the nesting prefix.
void writeDumpBlock(Machine& m, TextView line);

extern const std::span<const Binding> controlTable;

}  // namespace ql
