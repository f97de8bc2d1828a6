// The directory search: the entries of a folder whose names match the
// last part of a pattern (`*` any run, `?` one character, letter case
// counting; `*.*` every name), with their attributes as Lisp programs see
// them. An entry is yielded only when each of its hidden, system and
// folder bits was asked for, so a search for normal files skips folders
// and dot-files. A name with a NUL inside names nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/text.h"

namespace ql {

namespace Attr {
constexpr uint32_t ReadOnly = 1, Hidden = 2, System = 4, Folder = 16, Archive = 32;
}

struct FoundEntry {
  std::filesystem::path path;  // the folder part of the pattern and the entry's name
  Text name;
  uint32_t attributes = 0;
  int64_t size = 0;
  std::time_t modified = 0;
};

bool wildcardMatch(TextView pattern, TextView name);
bool hasWildcards(TextView name);

// The attributes of one path: folder 16 or file 32, 2 for a name beginning
// with ".", 1 when the owner may not write; false when it does not exist.
bool pathAttributes(const std::filesystem::path& path, uint32_t& attributes);

// The matching entries, sorted by name ("." and ".." never among them).
// A folder that cannot be read gives none, and its errno in `failure`
// (0 when the folder is missing, so a missing folder simply matches nothing).
std::vector<FoundEntry> findEntries(const std::filesystem::path& pattern, uint32_t asked, int* failure = nullptr);
// Whether anything matches, without listing the rest.
bool anyEntry(const std::filesystem::path& pattern, uint32_t asked);

}  // namespace ql
