// Interpreter initialisation: builds a working machine from the
// configuration file — the settings and the boxes' styles, empty stacks and
// tables, the journal, the command-line words, the RND seed, the system
// atoms and every builtin, the caption and _VER — and loads the library
// that LIB names. It runs at start and again after a reset.
#pragma once

#include <filesystem>
#include <vector>

#include "core/machine.h"

namespace ql {

void InitLisp(Machine& m);
// The automation server's initialisation: the server's keys of
// "quillaneD.ini" in its home (defaults when the home is unknown), no
// journal, CMDLINE or caption, an empty working home, and the library's
// report in the response text.
void InitLispServer(Machine& m, const std::filesystem::path& serverHome);
// A built program's initialisation: the settings read from `configText`
// (lines of KEY=value; a refused or missing value takes its fallback
// silently), no configuration file, journal or library.
void InitProgram(Machine& m, TextView configText);

// The words of a CMDLINE value, split at blanks only, after the empty slot 0.
std::vector<Text> splitCommandLine(TextView cmdLine);

}  // namespace ql
