/*
 * Splits a file into lines ended by LF, CR or CR LF, pulling blocks into a buffer with positioned
 * reads, so the descriptor's own offset stays put; an overlong line is handed out in pieces.
 */
#include "platform/lineinput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ql {

namespace {
constexpr std::size_t BlockSize = 1 << 16;
}

bool LineInput::fill() {
  buf_.erase(0, pos_);
  pos_ = 0;
  const std::size_t kept = buf_.size();
  buf_.resize(kept + BlockSize);
  ssize_t n;
  do n = ::pread(fd_, buf_.data() + kept, BlockSize, fileOffset_);
  while (n < 0 && errno == EINTR);
  if (n < 0) failure_ = errno;
  buf_.resize(kept + std::size_t(n > 0 ? n : 0));
  if (n > 0) fileOffset_ += n;
  return n > 0;
}

bool LineInput::atEnd() { return pos_ >= buf_.size() && !fill(); }

bool LineInput::next(std::string& line, std::size_t most) {
  if (atEnd()) return false;
  line.clear();
  for (;;) {
    const std::size_t avail = buf_.size() - pos_;
    const std::size_t room = most - line.size();  // the line holds at most `most` bytes here
    // Comparing before adding 1 keeps room + 1 from wrapping when most is SIZE_MAX. With most at
    // 3, abcdef comes out as abcd, then ef.
    const std::size_t stop = pos_ + (room < avail ? room + 1 : avail);
    std::size_t i = pos_;
    while (i < stop && buf_[i] != '\n' && buf_[i] != '\r') ++i;
    line.append(buf_, pos_, i - pos_);
    pos_ = i;
    if (line.size() > most) return true;
    if (i < buf_.size()) break;
    if (!fill()) return true;
  }
  const char end = buf_[pos_++];
  // The LF of a pair may sit in the next block, hence the fill.
  if (end == '\r' && (pos_ < buf_.size() || fill()) && buf_[pos_] == '\n') ++pos_;
  return true;
}

void LineInput::seek(int64_t offset) {
  buf_.clear();
  pos_ = 0;
  fileOffset_ = offset;
}

}  // namespace ql
