#include "upload/saver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "platform/listing.h"
#include "platform/username.h"
#include "upload/form.h"

namespace ql::upload {

namespace {

constexpr std::size_t RebuildLimit = 20000;
const char* const Listing = "descript.ion";
const char* const TmpFolder = "Tmp";

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when closing reports a failure (a lost write).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

int32_t failed() { return failureNumber(errno); }

// The user folder's name and the file's name of a target, or false when
// the target has any other shape.
bool splitTarget(TextView target, Text& folder, Text& file) {
  const std::size_t slash = target.find(u'/');
  if (slash == TextView::npos) return false;
  folder = Text(target.substr(0, slash));
  file = Text(target.substr(slash + 1));
  if (!folder.starts_with(u"usr_") || !isValidUserName(TextView(folder).substr(4))) return false;
  for (char16_t c : file)
    if (c < u' ') return false;  // a line break would split the listing line
  return isShownName(file);
}

std::string extensionOf(const std::string& name) {
  const std::size_t point = name.rfind('.');
  return point == std::string::npos ? std::string() : name.substr(point + 1);
}

std::string storedName(long long number, const std::string& extension) {
  return "_" + toUtf8(listingNumberText(number)) + "." + extension;
}

bool exists(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Moves a file without ever replacing one; errno EEXIST on a clash.
bool moveWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;  // a file system without the flag: link, then unlink
  return linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0 && unlinkat(fromDir, from.c_str(), 0) == 0;
}

bool writeAll(int fd, const uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= std::size_t(n);
  }
  return true;
}

// One listing line, written at once so that concurrent appends never mix.
bool writeLine(int listing, const std::string& line) {
  const std::string bytes = line + "\n";
  const ssize_t n = ::write(listing, bytes.data(), bytes.size());
  if (n == ssize_t(bytes.size())) return true;
  if (n >= 0) errno = EIO;
  return false;
}

std::string entryLine(long long number, const std::string& extension, const std::string& name, off_t length,
                      std::time_t stamp, const std::string& description) {
  return toUtf8(listingNumberText(number)) + "." + extension + ";" + name + "; " + std::to_string(length) + " ;" +
         toUtf8(listingStamp(stamp)) + ";" + description;
}

// Lines of the listing, comments included; "\r\n", "\r" and "\n" end a line.
bool countLines(int dir, long long& lines) {
  Descriptor in(openat(dir, Listing, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.valid()) return false;
  lines = 0;
  bool open = false, afterCr = false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t k = 0; k < n; ++k) {
      const char c = buffer[k];
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\r' || c == '\n') {
        ++lines;
        open = false;
      } else {
        open = true;
      }
    }
  }
  if (open) ++lines;
  return true;
}

struct Upload {
  std::string name;  // the target's file name
  off_t length = 0;
  std::time_t modified = 0;
  std::string description;
};

// Stores the uploaded file under the first free number after the listing's
// line count and appends its line.
int32_t appendEntry(int dir, const Upload& upload) {
  long long number = 0;
  if (!countLines(dir, number)) return failed();
  const std::string extension = extensionOf(upload.name);
  for (++number; !moveWithoutReplacing(dir, upload.name, dir, storedName(number, extension)); ++number)
    if (errno != EEXIST) return failed();
  Descriptor listing(openat(dir, Listing, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!listing.valid() ||
      !writeLine(listing.get(), entryLine(number, extension, upload.name, upload.length, upload.modified,
                                          upload.description)) ||
      !listing.close())
    return failed();
  return Stored;
}

struct FolderFile {
  std::string name;
  off_t length;
  std::time_t modified;
};

// The plain files of a folder (no folders, links or hidden files) in the
// order the file system gives them.
bool plainFiles(int dir, std::vector<FolderFile>& files) {
  const int copy = fcntl(dir, F_DUPFD_CLOEXEC, 0);
  DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!listing) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  rewinddir(listing);  // the copy shares its position with `dir`, which may have been read before
  while (const dirent* entry = readdir(listing)) {
    struct stat st;
    if (entry->d_name[0] == '.' || fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    files.push_back({entry->d_name, st.st_size, st.st_mtim.tv_sec});
  }
  closedir(listing);
  return true;
}

// An empty subfolder "Tmp": made, or emptied of its files.
int openEmptyTmp(int dir) {
  if (mkdirat(dir, TmpFolder, 0755) != 0 && errno != EEXIST) return -1;
  const int tmp = openat(dir, TmpFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  std::vector<FolderFile> left;
  if (tmp < 0 || !plainFiles(tmp, left)) return tmp;
  for (const FolderFile& f : left) unlinkat(tmp, f.name.c_str(), 0);
  return tmp;
}

// A new listing of every file of the folder that is not stored yet: each is
// numbered (past stored files that exist), moved to "Tmp" under its stored
// name and listed with its own name as description; then all come back.
int32_t rebuildListing(int dir, Descriptor& listing) {
  std::vector<FolderFile> files, kept;
  if (!plainFiles(dir, files)) return failed();
  for (FolderFile& f : files) {
    if (f.name.starts_with('_') || f.name == Listing) continue;
    if (kept.size() == RebuildLimit) return Failure::TooManyFiles;
    kept.push_back(std::move(f));
  }
  Descriptor tmp(openEmptyTmp(dir));
  if (!tmp.valid()) return failed();
  long long number = 0;
  for (const FolderFile& f : kept) {
    const std::string extension = extensionOf(f.name);
    do ++number;
    while (exists(dir, storedName(number, extension)));
    if (!moveWithoutReplacing(dir, f.name, tmp.get(), storedName(number, extension)) ||
        !writeLine(listing.get(), entryLine(number, extension, f.name, f.length, f.modified, f.name)))
      return failed();
  }
  if (!listing.close()) return failed();
  std::vector<FolderFile> moved;
  if (!plainFiles(tmp.get(), moved)) return failed();
  for (const FolderFile& f : moved)
    if (!moveWithoutReplacing(tmp.get(), f.name, dir, f.name)) return failed();
  return Stored;
}

// Writes the file's bytes to the target, emptied first; its length and date.
int32_t writeTarget(int dir, const std::string& name, std::span<const uint8_t> bytes, Upload& upload) {
  Descriptor out(openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  struct stat st;
  if (!out.valid()) return errno == ELOOP ? Incomplete : failed();
  if (fstat(out.get(), &st) != 0) return failed();
  if (!S_ISREG(st.st_mode)) return Incomplete;
  if (ftruncate(out.get(), 0) != 0 || !writeAll(out.get(), bytes.data(), bytes.size()) ||
      fstat(out.get(), &st) != 0 || !out.close())
    return failed();
  upload.name = name;
  upload.length = st.st_size;
  upload.modified = st.st_mtim.tv_sec;
  return Stored;
}

}  // namespace

int32_t saveData(std::span<const uint8_t> body, const std::filesystem::path& site) {
  const UploadForm form = readForm(body);
  Text folder, file;
  if (!form.complete() || !splitTarget(form.target, folder, file)) return Incomplete;
  Descriptor siteDir(open(site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!siteDir.valid()) return failureNumber(errno, site);
  Descriptor dir(openat(siteDir.get(), toUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? Incomplete : failed();
  std::span<const uint8_t> bytes;
  if (form.end >= form.start) bytes = body.subspan(std::size_t(form.start), std::size_t(form.end - form.start + 1));
  Upload upload;
  upload.description = toUtf8(form.description);
  for (char& c : upload.description)
    if (c == '\n') c = ' ';  // a bare line feed would split the listing line
  if (int32_t written = writeTarget(dir.get(), toUtf8(file), bytes, upload); written != Stored) return written;
  Descriptor listing(openat(dir.get(), Listing, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (listing.valid()) return rebuildListing(dir.get(), listing);
  if (errno != EEXIST) return failed();
  return appendEntry(dir.get(), upload);
}

}  // namespace ql::upload
