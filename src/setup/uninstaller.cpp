/*
 * Removes an installed Quillane by replaying its setup log. UninstallerMain checks for
 * administrator rights, opens the prefix once as a folder descriptor, and reads the log, deletes
 * files and prunes folders relative to that descriptor. Nothing is changed until the user has
 * confirmed. Libraries and pellion are unregistered while they still exist on disk; then the files
 * go, then the emptied folders, and files that could not be deleted are listed at the end.
 */
#include "setup/uninstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/process.h"
#include "setup/components.h"
#include "setup/saferemove.h"
#include "setup/setuplog.h"
#include "setup/ui.h"

namespace fs = std::filesystem;

namespace ql::setup {

namespace {

constexpr const char* Title = "Morrick";
constexpr std::string_view LogPath = "share/quillane/setup.log";

// The log below the prefix, read without following a symlink; false when
// it is not a regular file there.
bool readLog(int root, std::string& text) {
  // Receives the last component of LogPath; the open below is made relative to the folder that
  // holds it.
  std::string leaf;
  const int folder = openParentBelow(root, LogPath, leaf);
  if (folder < 0) return false;
  const int fd = ::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  ::close(folder);
  struct stat st {};
  bool read = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[1 << 14];
  // Zero bytes means end of file and ends the loop with success. A negative count clears the flag,
  // so a log that fails halfway is reported as unreadable, although text then holds the part
  // already read.
  for (ssize_t n; read && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    read = n > 0;
    if (read) text.append(buffer, size_t(n));
  }
  if (fd >= 0) ::close(fd);
  return read;
}

// A library name of a component line: one plain component.
bool isPlainName(const std::string& name) {
  // A name such as "../x" would point outside lib/quillane once it is joined to the prefix, so
  // unregisterAll skips it.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The folders of the removed files below lib/quillane and share/quillane,
// down to those two, deepest first.
std::vector<std::string> foldersToPrune(const std::vector<std::string>& removed) {
  std::set<std::string> folders;
  for (const std::string& file : removed) {
    // Normalising comes first because the tests below compare prefixes as text:
    // "lib/quillane/../x" becomes "lib/x" and contributes no folder.
    const fs::path path = fs::path(file).lexically_normal();
    for (fs::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
      const std::string name = folder.string();
      if (name == "lib/quillane" || name == "share/quillane" || name.starts_with("lib/quillane/") ||
          name.starts_with("share/quillane/"))
        folders.insert(name);
    }
  }
  std::vector<std::string> ordered(folders.begin(), folders.end());
  // More slashes means deeper: "lib/quillane/a" (2) precedes "lib/quillane" (1). A parent handled
  // before its child would still contain it and could not be removed as empty.
  std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  return ordered;
}

void unregisterAll(const fs::path& prefix, const LogContents& log) {
  for (const std::string& name : log.components)
    if (isPlainName(name)) unregisterLibrary(prefix / "lib/quillane" / name);
  const fs::path pellion = prefix / "bin/pellion";
  std::error_code error;
  int16_t ignored = 0;
  // The exit code is ignored, so a failed unregistration does not stop the removal.
  if (fs::is_regular_file(pellion, error)) runAndWait({pellion.string(), "/unregserver"}, ignored, [] {});
}

}  // namespace

int UninstallerMain(const fs::path& prefix, RegistryStore& store, SetupUi& ui) {
  if (!administratorTest(store)) {
    ui.message(Title,
               "Для деинсталляции Quillane нужны административные права и доступ к реестру Windows!\n"
               "Необходимо войти в систему администратором или запустить инсталлятор от имени администратора");
    return 1;
  }
  const int root = openRealFolder(prefix);
  std::string text;
  if (root < 0 || !readLog(root, text)) {
    if (root >= 0) ::close(root);
    ui.message(Title, "Не найден журнал установки " + (prefix / LogPath).string());
    return 1;
  }
  if (!ui.ask(Title, "Подтвердите удаление Quillane")) {
    ::close(root);
    return 0;
  }
  const LogContents log = readSetupLog(text);
  unregisterAll(prefix, log);
  ui.message(Title, "Удаляю директорию " + prefix.string());
  std::vector<std::string> removed, failed;
  for (const std::string& file : log.files)
    (removeFileBelow(root, file) ? removed : failed).push_back(file);
  if (!removeFileBelow(root, LogPath)) failed.emplace_back(LogPath);
  // Adding the log makes share/quillane a candidate for pruning even when no logged file was in
  // it.
  removed.emplace_back(LogPath);
  for (const std::string& folder : foldersToPrune(removed)) removeEmptyFolderBelow(root, folder);
  ::close(root);
  if (failed.empty()) {
    ui.message("Quillane", "Программа успешно деинсталлирована!");
    return 0;
  }
  std::string list = "Не удалось удалить:";
  for (const std::string& file : failed) list += "\n" + file;
  ui.message(Title, list);
  return 1;
}

}  // namespace ql::setup
