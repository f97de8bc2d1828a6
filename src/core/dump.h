// The dump trace: its switches, its nesting depth and the file its lines go
// to. A line is the nesting prefix followed by the text.
#pragma once

#include <cstdio>

#include "platform/text.h"

namespace ql {

class Machine;

struct DumpState {
  bool all = false;   // DumpAllFlag: EVFUN, EVLAM, PAIRLIS, ASSOC, EVATOM, APPLY_ too
  int depth = 0;      // DumpDepth
  std::FILE* file = nullptr;
  Text fileName;
  ~DumpState() {
    if (file) std::fclose(file);
  }
};

// Writes NestPrefix + text as one line to the dump file, if one is open.
// A file that refuses its lines is reported in a box and the trace is
// switched off.
void dumpLine(Machine& m, TextView text);
// Writes bytes to a record file (the dump, the journal); false with errno
// set when the system refuses them. `flush` writes them through at once.
bool writeRecord(std::FILE* file, std::string_view bytes, bool flush);
// A text and "\n" as one flushed record, in UTF-8.
bool writeLine(std::FILE* file, TextView text);
// The trace switched off after its file refused a line.
void dumpWriteFailed(Machine& m);
// Closes the dump file alone (DUMP* to a new file, EXIT): the trace's
// switch and the host's mark stay as they are; a failed close is reported.
void closeDumpFile(Machine& m);
// Switches the trace off as UNDUMP* does: the file closed, its name
// emptied, the host told.
void dumpOff(Machine& m);

}  // namespace ql
