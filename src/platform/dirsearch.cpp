/*
 * Turns a path pattern into the file system entries that fit its last part. A plain name costs one
 * stat, while a name with wildcards walks the folder; either way an entry passes the attribute
 * filter before it reaches the callback, whose answer decides whether a walk goes on. findEntries
 * collects and sorts the hits, anyEntry stops at the first one.
 */
#include "platform/dirsearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/paths.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t FilteredBits = Attr::Hidden | Attr::System | Attr::Folder;

bool statEntry(const fs::path& path, const Text& name, FoundEntry& entry) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder, and a dangling link
  // fails here and is passed over as if absent.
  if (::stat(path.c_str(), &st) != 0) return false;
  entry.path = path;
  entry.name = name;
  entry.attributes = S_ISDIR(st.st_mode) ? Attr::Folder : Attr::Archive;
  if (name.starts_with(u'.')) entry.attributes |= Attr::Hidden;
  if (!(st.st_mode & S_IWUSR)) entry.attributes |= Attr::ReadOnly;
  entry.size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
  entry.modified = st.st_mtime;
  return true;
}

// Rejects an entry carrying a hidden, system or folder bit that was not asked for. A folder named
// .git has 16 + 2 = 18: asking for 16 leaves 2 and rejects it, asking for 18 leaves 0 and accepts
// it.
bool wanted(const FoundEntry& entry, uint32_t asked) {
  return (entry.attributes & FilteredBits & ~asked) == 0;
}

// Calls `take` with each wanted entry until it answers false.
template <class Take>
void search(const fs::path& pattern, uint32_t asked, Take take, int* failure = nullptr) {
  if (!isWholePath(pattern)) return;
  const Text namePattern = fromUtf8(pattern.filename().string());
  if (!hasWildcards(namePattern)) {
    FoundEntry entry;
    if (statEntry(pattern, namePattern, entry) && wanted(entry, asked)) take(std::move(entry));
    return;
  }
  const fs::path folder = pattern.parent_path();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    if (failure && errno != ENOENT) *failure = errno;
    return;
  }
  // Taken literally, *.* would demand a dot and miss a name such as Makefile.
  const Text effective = namePattern == u"*.*" ? Text(u"*") : namePattern;
  while (const dirent* d = ::readdir(dir)) {
    const std::string raw = d->d_name;
    if (raw == "." || raw == "..") continue;
    const Text name = fromUtf8(raw);
    FoundEntry entry;
    if (!wildcardMatch(effective, name) || !statEntry(folder / raw, name, entry)) continue;
    if (wanted(entry, asked) && !take(std::move(entry))) break;
  }
  ::closedir(dir);
}

}  // namespace

bool hasWildcards(TextView name) { return name.find_first_of(u"*?") != TextView::npos; }

// On a mismatch the match falls back to the latest star and lets it swallow one more character:
// *ab on aab fails at the second a, resumes with starN 1 and then succeeds.
bool wildcardMatch(TextView pattern, TextView name) {
  std::size_t p = 0, n = 0, starP = TextView::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != TextView::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool pathAttributes(const fs::path& path, uint32_t& attributes) {
  FoundEntry entry;
  if (!isWholePath(path) || !statEntry(path, fromUtf8(path.filename().string()), entry)) return false;
  attributes = entry.attributes;
  return true;
}

std::vector<FoundEntry> findEntries(const fs::path& pattern, uint32_t asked, int* failure) {
  std::vector<FoundEntry> found;
  if (failure) *failure = 0;
  search(
      pattern, asked,
      [&](FoundEntry&& e) {
        found.push_back(std::move(e));
        return true;
      },
      failure);
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  return found;
}

bool anyEntry(const fs::path& pattern, uint32_t asked) {
  bool any = false;
  search(pattern, asked, [&](FoundEntry&&) {
    any = true;
    return false;
  });
  return any;
}

}  // namespace ql
