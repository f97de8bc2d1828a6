// One request of the web front end: the text of one Lisp expression,
// stripped of comments, read, evaluated under the time limit with the
// variable contexts restored when it fails, and answered with one HTML
// table fragment: the echo, the output, the result, the printed output, the
// note, the error, the statistics line and the call statistics, each a row
// of its own, then links to the dump and snapshot pages of the request.
#pragma once

#include "web/webhost.h"

namespace ql {

// Comments after ";;" or "//" outside strings dropped; lines joined by a blank.
Text StripRequestComments(TextView text);

// The reply's HTML; empty (no reply at all) for an empty request.
Text WebExecRequest(Machine& m, TextView request);

}  // namespace ql
