/*
 * Reads a file whole before decoding it, and replaces one by filling a temporary file, giving it
 * the old mode and renaming it into place. The text version converts to UTF-8 and hands over to
 * the byte version, so both take the same path. Failure is a false return.
 */
#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace ql {

bool readTextFile(const fs::path& file, Text& text) {
  int32_t failure = 0;
  const int fd = openFile(file, O_RDONLY, false, failure);
  if (fd < 0) return false;
  std::string bytes;
  char buf[65536];
  ssize_t n;
  // Zero marks the end of the file, so n is 0 after the loop only when everything was read; after
  // a read error the caller's text stays as it was.
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buf, std::size_t(n));
  }
  ::close(fd);
  if (n == 0) text = decodeTextFile(bytes);
  return n == 0;
}

bool replaceFile(const fs::path& file, std::string_view bytes, bool keepBackup) {
  if (!isWholePath(file)) {
    errno = EINVAL;
    return false;
  }
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // For /a/b.lsp the template is /a/.b.lsp.XXXXXX. A rename cannot cross file systems, hence the
  // target's own folder.
  std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old {};
  // mkstemp creates the file with mode 0600, so the wanted mode has to be set explicitly.
  mode_t mode = ::stat(file.c_str(), &old) == 0 ? old.st_mode & 07777 : 0644;
  bool written = fchmod(fd, mode) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    written = n > 0;
    if (written) done += std::size_t(n);
  }
  written = ::close(fd) == 0 && written;
  std::error_code error;
  if (written && keepBackup && fs::exists(file, error)) {
    // The old file keeps its place until the new one is renamed over it: the
    // backup is a second name of it, or a copy.
    fs::path backup = fs::path(file).replace_extension(".bak");
    // link fails on an existing name, so an earlier backup goes first.
    fs::remove(backup, error);
    if (!error && ::link(file.c_str(), backup.c_str()) != 0) fs::copy_file(file, backup, error);
  }
  if (written && !error) fs::rename(temp, file, error);
  if (written && !error) return true;
  // Taken before unlink, which can change errno.
  const int failure = error ? error.value() : errno;  // what the caller reports
  ::unlink(temp.c_str());
  errno = failure;
  return false;
}

bool replaceTextFile(const fs::path& file, TextView text, bool keepBackup) {
  return replaceFile(file, toUtf8(text), keepBackup);
}

}  // namespace ql
