// Removal inside an installation folder that cannot reach outside it: paths
// are taken relative to the folder's descriptor, each folder on the way is
// opened without following a symlink, and only regular files are unlinked.
// Nothing is ever removed recursively.
#pragma once

#include <filesystem>
#include <string_view>

namespace ql::setup {

// The folder itself, opened without following a symlink at its last
// component; -1 when it is no real folder.
int openRealFolder(const std::filesystem::path& folder);

// A path fit to be followed below a folder: relative, not empty, with no
// ".." component.
bool isConfinedPath(std::string_view relative);

// Opens the folder holding the last component of `relative` (confined) and
// gives that component; -1 when a folder on the way is missing, a symlink
// or no folder.
int openParentBelow(int root, std::string_view relative, std::string& leaf);

// Unlinks the regular file `relative` below `root`. A file that is not there
// counts as removed; a symlink, a folder or a path that is not confined is
// not touched and answers false.
bool removeFileBelow(int root, std::string_view relative);

// Removes the folder `relative` below `root` when it is empty; true when it
// is gone.
bool removeEmptyFolderBelow(int root, std::string_view relative);

}  // namespace ql::setup
