// The program's version: its numbers and the moment this build was made, in
// the forms the caption, _VER and the configuration file show.
#pragma once

#include "platform/text.h"

namespace ql {

inline constexpr int VersionMajor = 0, VersionMinor = 1, VersionRevision = 0;

// "0.1.0": major, minor and revision, plain decimal.
Text versionNumber();

// "Quillane Вер=0.1.0 Date=27.11.2016 Time=20:46:42" with this build's date and time.
Text versionText();

}  // namespace ql
