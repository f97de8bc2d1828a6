// The web worker's host and its per-worker state. The worker has no
// windows: what traced functions and RDS print collects in `output` (the
// reply's output section), messages go to standard error, and the web
// variants of RDS, WRS, DUMP*, STOP*, VARLIST and OBJLIST — bound as the
// host's own table — find the user and the snapshot pages here.
#pragma once

#include <cstdio>
#include <string>

#include "core/machine.h"

namespace ql {

class WebHost : public HeadlessHost {
 public:
  void message(TextView text) override;
  void appendOutput(TextView text) override { output.append(text); }
  void appendResult(TextView text) override { output.append(text); }
  std::span<const std::span<const Binding>> extraBindings() const override;

  Text output;                 // OutputText
  Text currentUser;            // CurrentUser: empty until a valid USER command
  bool libraryLoad = false;    // LibraryLoadFlag: RDS takes a path, not a shown name
  std::string varSnapshot;     // pages VARLIST and OBJLIST wrote in this request
  std::string objSnapshot;
  std::string dumpPage;        // the request's dump page, while the dump is on
  std::FILE* dumpLines = nullptr;  // the raw dump lines the page gets when the reply is made
};

// The web worker's host, as the builtins bound by it see it.
inline WebHost& webHost(Machine& m) { return static_cast<WebHost&>(*m.host); }

// Whether the web worker leaves a system atom or builtin out of its object
// list (console, windows, files, system, dialogs and the like).
bool webOmits(TextView name);

}  // namespace ql
