// Where the program keeps its files.
// The home folder (program folder) holds the configuration, journal, dumps and
// state files; the share folder holds read-only resources. Lisp names of files
// are resolved against the home folder here, and nowhere else.
#pragma once

#include <filesystem>

#include "platform/text.h"

namespace ql {

// $QUILLANE_HOME, else $XDG_DATA_HOME/quillane, else $HOME/.local/share/quillane;
// created when missing.
std::filesystem::path homeFolder();

// <exeDir>/../share/quillane when it exists, else the source tree's share folder.
std::filesystem::path shareFolder(const std::filesystem::path& exeDir);

// $HOME, else the user's folder in the password database.
std::filesystem::path userHome();

// The folder of the running executable.
std::filesystem::path executableDir();

// A Lisp file name as a path: a bare name or "./name" lies in the home folder,
// any other name is taken as written (letter case kept).
std::filesystem::path programPath(TextView name);

// Whether a path can name a file as written: a NUL inside it would cut the
// name the system sees, so such a name names none.
bool isWholePath(const std::filesystem::path& path);

// Opens a file named by a program (open(2) flags) without ever waiting: a
// FIFO is opened non-blocking and then refused like everything that is not
// a regular file, except that `devices` lets character devices through
// (/dev/null, /dev/full). Gives the descriptor (blocking again), or -1 with
// the failure number (platform/failures.h) in `failure`.
int openFile(const std::filesystem::path& path, int flags, bool devices, int32_t& failure);

}  // namespace ql
