// The web worker's pages in the site's Dump folder: the dump page of a
// request (its trace lines, while DUMP* is on) and the snapshot pages of
// VARLIST and OBJLIST, which the reply links. Each page gets a fresh
// unique name ("dmp…", "asso…", "obj…" + ".html"); every text in them is
// escaped. Also the web forms of DUMP* and STOP*.
#pragma once

#include <span>

#include "web/webhost.h"

namespace ql {

// At the start of a request while the dump is on: opens its page and lets
// the trace lines collect for it.
void beginDumpPage(Machine& m);
// When the reply is made: writes the collected lines into the page and
// closes it; true when the reply links it.
bool finishDumpPage(Machine& m);

extern const std::span<const Binding> snapshotTable;

}  // namespace ql
