// The windowed launcher's run: a script file's statements handed one by
// one to the engine server, silent unless something needs a box; options
// -o protocol, -t milliseconds, -s (no closing message).
#pragma once

#include <string>
#include <vector>

#include "launchers/launcher.h"

namespace ql::launchers {

// `args` are the command line's words; the exit code.
int runDrovel(const std::vector<std::string>& args, LauncherWindows& windows);

// The text after the last "/" of a path.
std::string scriptFileName(const std::string& path);

}  // namespace ql::launchers
