// Sequential line input over an open file: a line ends at "\r\n", "\r"
// or "\n", none of which it keeps. Reads in large buffered blocks.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

class LineInput {
 public:
  explicit LineInput(int fd) : fd_(fd) {}
  // The next line's bytes; false at the end of the file. A line longer
  // than `most` bytes stops after most + 1 of them: the rest is read as the
  // next line.
  bool next(std::string& line, std::size_t most = SIZE_MAX);
  // Whether every line has been read.
  bool atEnd();
  // Reading goes on at this byte offset (0-based).
  void seek(int64_t offset);
  // A read failure's errno, 0 while there was none.
  int failure() const { return failure_; }

 private:
  bool fill();

  int fd_;
  std::string buf_;
  std::size_t pos_ = 0;
  int64_t fileOffset_ = 0;  // where the next fill reads
  int failure_ = 0;
};

}  // namespace ql
