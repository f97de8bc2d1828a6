// Home and share folders and Lisp file names; see paths.h.
#include "platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <system_error>

#include "platform/failures.h"

namespace fs = std::filesystem;

namespace ql {

namespace {

// The variable's value, or an empty text when it is unset or empty.
std::string envValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path chooseHomeFolder() {
  if (std::string own = envValue("QUILLANE_HOME"); !own.empty()) return own;
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (fs::path data = envValue("XDG_DATA_HOME"); data.is_absolute()) return data / "quillane";
  return userHome() / ".local" / "share" / "quillane";
}

}  // namespace

fs::path userHome() {
  std::string home = envValue("HOME");
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir;
  }
  return home;
}

fs::path homeFolder() {
  fs::path folder = chooseHomeFolder();
  std::error_code ignored;  // an unusable folder shows up when a file is opened in it
  fs::create_directories(folder, ignored);
  return folder;
}

fs::path shareFolder(const fs::path& exeDir) {
  const fs::path installed = exeDir / ".." / "share" / "quillane";
  std::error_code error;
  if (fs::is_directory(installed, error)) return installed.lexically_normal();
  return QUILLANE_SOURCE_SHARE;
}

fs::path executableDir() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path();
}

fs::path programPath(TextView name) {
  const std::string utf8 = toUtf8(name);
  if (utf8.find('/') == std::string::npos) return homeFolder() / utf8;
  if (utf8.starts_with("./")) return homeFolder() / utf8.substr(2);
  return utf8;
}

bool isWholePath(const fs::path& path) { return path.native().find('\0') == std::string::npos; }

int openFile(const fs::path& path, int flags, bool devices, int32_t& failure) {
  if (!isWholePath(path)) {
    failure = Failure::BadFileName;
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    failure = failureNumber(errno, path);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (devices && S_ISCHR(st.st_mode)))) {
    ::close(fd);
    failure = Failure::PathAccess;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace ql
