// Fstr: a text file read by line number. Opening scans the file once and
// keeps the byte offset of every line start (8 bytes a line); any line is
// then fetched with one positioned read, so the text stays in the file.
// The reader keeps its file open until fstrClose. No Lisp here: the file
// builtins and the script launchers both read through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace ql {

class Fstr {
 public:
  Fstr() = default;
  ~Fstr() { fstrClose(); }
  Fstr(const Fstr&) = delete;
  Fstr& operator=(const Fstr&) = delete;

  // Scans the named file (used as written). A name no normal file matches
  // leaves the reader empty and answers 0; a file that cannot be opened or
  // read, or that is not a regular file, answers its failure number
  // (platform/failures.h). `stopped`, asked between blocks of the scan,
  // breaks it off (answered as -1).
  int32_t fstrOpen(const std::filesystem::path& name, const std::function<bool()>& stopped = {});
  void fstrClose();

  // Line n (1-based); 0 reads line CurrStr. Outside 1..GlobStr: the empty
  // text, EOF set and CurrStr 0; inside: EOF clear and CurrStr n + 1. Of a
  // line longer than `most` bytes only the first most + 1 are read.
  Text GetLine(int32_t n, std::size_t most = SIZE_MAX);

  int32_t CurrStr() const { return currStr_; }
  int32_t GlobStr() const { return globStr_; }
  int32_t InitSize() const { return initSize_; }
  void InitSize(int32_t v) { initSize_ = v < 2 ? 2 : v; }
  int32_t ExtSize() const { return extSize_; }
  void ExtSize(int32_t v) { extSize_ = v < 1 ? 1 : v; }
  int32_t CodePage() const { return codePage_; }
  void CodePage(int32_t v) { codePage_ = v; }
  bool DosMode() const { return dosMode_; }
  void DosMode(bool v) { dosMode_ = v; }
  bool Eof() const { return eof_; }

  // The file's length in bytes when it was opened.
  int64_t length() const { return length_; }
  bool isOpen() const { return fd_ >= 0; }

 private:
  int32_t scan(const std::function<bool()>& stopped);
  // The bytes [start, end) through the read-ahead window.
  std::string bytesAt(int64_t start, int64_t end);

  int fd_ = -1;
  int64_t length_ = 0;
  int64_t lastEnd_ = 0;           // where the last line ends: before a final line feed
  std::vector<int64_t> offsets_;  // [k-1]: the byte offset at which line k starts
  int32_t globStr_ = 0, currStr_ = 0;
  int32_t initSize_ = 10000, extSize_ = 10000, codePage_ = 1251;
  bool dosMode_ = false, eof_ = false;
  std::string window_;
  int64_t windowStart_ = 0;
};

}  // namespace ql
