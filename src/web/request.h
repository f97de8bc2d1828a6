// One request of the web front end: the text of one Lisp expression,
// stripped of comments, read, evaluated under the time limit with the
// variable contexts restored when it fails, and answered with one HTML
// table fragment: the echo, the output, the result, the printed output, the
// note, the error, the statistics line and the call statistics, each a row
// of its own, then links to the dump and snapshot pages of the request.
#pragma once

#include <vector>

#include "core/structure.h"
#include "web/webhost.h"

namespace ql {

// Comments after ";;" or "//" outside strings dropped; lines joined by a blank.
Text StripRequestComments(TextView text);

// Copies of the variable contexts for the next request, made while the
// worker waits (nothing between requests changes the contexts), and the
// copies the last request left, freed then too: a large global costs the
// request neither its copy nor freeing it. A request that made pairs makes
// room for the copy before its reply, so the copy touches no fresh memory.
struct KeptContexts {
  Ref lex, glob;
  bool ready = false;
  std::vector<Ref> spent;
  TreeCopier copier;
};

// The reply's HTML; empty (no reply at all) for an empty request.
Text WebExecRequest(Machine& m, TextView request, KeptContexts& kept);

// After a reply is sent: frees what the request left and makes the copies.
void KeepContexts(Machine& m, KeptContexts& kept);

}  // namespace ql
