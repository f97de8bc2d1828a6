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

// The file a name given to WRS, DUMP* or GRWSAVEPIC stands for. The server
// takes a name without a folder in its working home (the current folder
// while that is empty); the other programs take it as programPath does.
std::filesystem::path lispFilePath(Machine& m, TextView name);

// Opens the journal in the home folder for appending and writes its opening
// line; false when it cannot be opened.
bool openJournal(Machine& m);
// Writes the closing line and closes the journal, if it is open.
void closeJournal(Machine& m);


// The five lines of a dump block ("", "***", the line, "***", ""), without
// the nesting prefix.
void writeDumpBlock(Machine& m, TextView line);

extern const std::span<const Binding> controlTable;

}  // namespace ql
