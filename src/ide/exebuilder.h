// The executable builder's work without its dialog: the entries it offers
// (functions, macros and constants), the table sizes in force, the
// payload's fields, the key, the stub it starts from, and the file it
// writes: the stub's bytes, then the payload and trailer, written to a
// temporary file in the target folder and renamed over the path.
#pragma once

#include <array>
#include <filesystem>
#include <set>
#include <vector>

#include "core/machine.h"
#include "ide/stub/payload.h"

namespace ql {

// One entry of the definitions list: "[SEXPR] F", "[CONST] C" ...
struct ExeEntry {
  Text text;
  Atom* atom;
  bool constant;
};
// Functions in object-list order, then constants.
std::vector<ExeEntry> exeEntries(Machine& m);

// The ten rows of the parameters list: a 35-character label ending in "= ".
extern const std::array<const char16_t*, ExeParameterCount> ExeParameterLabels;
std::array<Text, ExeParameterCount> parametersInForce(const Settings& s);

// What the dialog hands over when accepted.
struct ExeRequest {
  Text path;                        // as typed
  Text start;                       // the start expression, as typed
  Text caption;
  std::array<Text, ExeParameterCount> rows;  // "label= value" rows
  bool showWindow = true, reportEnd = true;
  std::set<Text> ticked;            // entry texts
};

// The program a request builds from the machine as it is now.
ExeProgram exeProgram(Machine& m, const ExeRequest& r);

// The key of a build: RND times 255, rounded half to even, 0 taken as 1.
uint8_t exeKey(Machine& m);

// quillane.stb in the share folder, or quillane-stub beside the running
// program in the build tree; empty when there is none.
std::filesystem::path stubPath();

// A file name the picker refuses: one of the system's programs, in any
// letter case, with or without ".exe".
bool isSystemProgramName(TextView fileName);
// A path that is the stub or one of the installed programs (links followed).
bool isSystemFile(const std::filesystem::path& path);

// Writes stub + tail to path; false, leaving nothing behind, on failure.
bool writeExecutable(const std::filesystem::path& path, const std::filesystem::path& stub, const ExeProgram& p,
                     uint8_t key);

// The command's steps after the dialog was accepted: the checks and their
// messages, the progress in status panel 4, the file and the final
// message. True when the program was written.
bool buildExecutable(Machine& m, const ExeRequest& r);

}  // namespace ql
