/*
 * Indexes a text file by line and then fetches single lines on demand. Opening runs the scan,
 * which records where lines start, how many there are and where the last one ends. GetLine turns a
 * line number into a byte range from that table, takes the bytes through a cached window and
 * decodes them. The descriptor stays open between calls, since the text itself is not kept.
 */
#include "platform/fstr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dirsearch.h"
#include "platform/failures.h"
#include "platform/paths.h"

namespace ql {

namespace {

constexpr std::size_t ScanChunk = 1 << 20;
constexpr std::size_t WindowSize = 1 << 16;

// Reads up to `size` bytes at `offset`, retrying short reads; -1 on failure.
ssize_t readAt(int fd, char* out, std::size_t size, int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out + done, size - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += std::size_t(n);
  }
  return ssize_t(done);
}

}  // namespace

int32_t Fstr::fstrOpen(const std::filesystem::path& name, const std::function<bool()>& stopped) {
  if (!isWholePath(name)) return Failure::BadFileName;
  // The mask 0 leaves out folders and dot-files, so these count as no match, like a missing name,
  // and nothing is opened.
  if (!anyEntry(name, 0)) return 0;
  int32_t failure = 0;
  fd_ = openFile(name, O_RDONLY, false, failure);
  if (fd_ < 0) return failure;
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    failure = failureNumber(errno, name);
    fstrClose();
    return failure;
  }
  length_ = st.st_size;
  if (int32_t failure = scan(stopped)) {
    fstrClose();
    return failure;
  }
  return 0;
}

// Every line feed but a final one opens a line; the table grows from
// InitSize entries in steps of at least ExtSize, and is cut to the count.
// GlobStr counts at most INT32_MAX lines: a file of more overflows.
int32_t Fstr::scan(const std::function<bool()>& stopped) {
  offsets_.clear();
  offsets_.reserve(std::size_t(initSize_));
  offsets_.push_back(0);
  std::string chunk(std::size_t(std::min<int64_t>(length_, ScanChunk)), '\0');  // small files, small buffers
  int64_t at = 0;
  char lastByte = 0;
  while (at < length_) {
    if (stopped && stopped()) return -1;
    const ssize_t got = readAt(fd_, chunk.data(), chunk.size(), at);
    if (got < 0) return failureNumber(errno);
    if (got == 0) break;
    const char* begin = chunk.data();
    const char* end = begin + got;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));) {
      ++p;
      if (offsets_.size() >= std::size_t(INT32_MAX)) return Failure::Overflow;
      // With both sizes at 10000 the table asks for 10000, 20000, 30000, then 45000 entries: once
      // half the table exceeds ExtSize, growth is proportional, which limits copying for large
      // files.
      if (offsets_.size() == offsets_.capacity())
        offsets_.reserve(offsets_.size() + std::max<std::size_t>(std::size_t(extSize_), offsets_.size() / 2));
      offsets_.push_back(at + (p - begin));
    }
    lastByte = end[-1];
    at += got;
  }
  length_ = at;
  lastEnd_ = length_;
  // A final line feed has opened a line that does not exist, so it is taken back. The bytes a, LF,
  // b, LF give offsets 0, 2, 4; dropping 4 leaves two lines, the last ending at 3. An empty file
  // keeps offset 0 and counts as one empty line.
  if (lastByte == '\n') {
    offsets_.pop_back();
    --lastEnd_;
  }
  offsets_.shrink_to_fit();
  globStr_ = int32_t(offsets_.size());
  currStr_ = 1;
  window_.clear();
  return 0;
}

void Fstr::fstrClose() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  offsets_ = {};
  window_ = {};
}

std::string Fstr::bytesAt(int64_t start, int64_t end) {
  const std::size_t size = std::size_t(end - start);
  if (start < windowStart_ || end > windowStart_ + int64_t(window_.size())) {
    // A range too big for the window is read directly and leaves the window as it was.
    if (size > WindowSize) {
      std::string out(size, '\0');
      ssize_t got = readAt(fd_, out.data(), size, start);
      out.resize(got < 0 ? 0 : std::size_t(got));
      return out;
    }
    window_.resize(WindowSize);
    ssize_t got = readAt(fd_, window_.data(), WindowSize, start);
    window_.resize(got < 0 ? 0 : std::size_t(got));
    windowStart_ = start;
  }
  const std::size_t from = std::size_t(start - windowStart_);
  return window_.substr(from, std::min(size, window_.size() - std::min(from, window_.size())));
}

Text Fstr::GetLine(int32_t n, std::size_t most) {
  if (n == 0) n = currStr_;
  // globStr_ keeps its value after fstrClose, so the descriptor is tested too.
  if (n < 1 || n > globStr_ || fd_ < 0) {
    eof_ = true;
    currStr_ = 0;
    return {};
  }
  eof_ = false;
  currStr_ = n + 1;
  const int64_t start = offsets_[std::size_t(n - 1)];
  int64_t end = n == globStr_ ? lastEnd_ : offsets_[std::size_t(n)] - 1;
  if (end <= start) return {};
  // With most at 80, a 200-byte line is cut to 81 bytes. At SIZE_MAX the test is not met, so the
  // sum cannot overflow.
  if (uint64_t(end - start) > most) end = start + int64_t(most) + 1;
  std::string bytes = bytesAt(start, end);
  if (dosMode_)
    while (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return codePage_ == 866 ? fromCp866(bytes) : decodeTextFile(bytes);
}

}  // namespace ql
