/*
 * Deletes single files and empty folders below an open folder descriptor. Both removers go through
 * openParentBelow, which walks the path one component at a time and returns a descriptor for the
 * last folder; the final name is then removed relative to that descriptor, so the path is not
 * resolved a second time. errno carries the reason for a failed walk back to removeFileBelow.
 */
#include "setup/saferemove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace ql::setup {

namespace {

// The components of a path, without empty and "." ones.
std::vector<std::string_view> components(std::string_view path) {
  // The parts are views into `path` and must not outlive it. "a//./b" gives "a" and "b"; ".." is
  // kept so that isConfinedPath can refuse it.
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
  }
  return parts;
}

}  // namespace

int openRealFolder(const std::filesystem::path& folder) {
  std::string name = folder.string();
  // A trailing slash would make the kernel follow a symlink.
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isConfinedPath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  const std::vector<std::string_view> parts = components(relative);
  // A path such as "." has no component left, and openParentBelow needs a last one to hand out as
  // the leaf.
  if (parts.empty()) return false;
  for (std::string_view part : parts)
    if (part == "..") return false;
  return true;
}

int openParentBelow(int root, std::string_view relative, std::string& leaf) {
  if (!isConfinedPath(relative)) return -1;
  const std::vector<std::string_view> parts = components(relative);
  // The walk closes each folder it leaves, so it starts on a duplicate and the caller's `root`
  // stays open. The caller closes the descriptor returned.
  int folder = ::dup(root);
  for (size_t k = 0; folder >= 0 && k + 1 < parts.size(); ++k) {
    const int next = ::openat(folder, std::string(parts[k]).c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // close may change errno, and removeFileBelow needs the one from openat.
    const int err = errno;
    ::close(folder);
    folder = next;
    errno = err;
  }
  if (folder >= 0) leaf = parts.back();
  return folder;
}

bool removeFileBelow(int root, std::string_view relative) {
  std::string leaf;
  const int folder = openParentBelow(root, relative, leaf);
  // A missing folder on the way means the file is gone too. The path is tested again because a
  // refused one returns -1 without setting errno, which may still hold an old ENOENT.
  if (folder < 0) return errno == ENOENT && isConfinedPath(relative);
  struct stat st {};
  bool removed;
  if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    removed = errno == ENOENT;
  else
    removed = S_ISREG(st.st_mode) && ::unlinkat(folder, leaf.c_str(), 0) == 0;
  ::close(folder);
  return removed;
}

bool removeEmptyFolderBelow(int root, std::string_view relative) {
  std::string leaf;
  const int folder = openParentBelow(root, relative, leaf);
  if (folder < 0) return false;
  // AT_REMOVEDIR makes this act like rmdir: the kernel itself refuses a folder that still has
  // entries, so no separate test is needed.
  const bool removed = ::unlinkat(folder, leaf.c_str(), AT_REMOVEDIR) == 0;
  ::close(folder);
  return removed;
}

}  // namespace ql::setup
