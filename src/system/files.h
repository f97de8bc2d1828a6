// The file table and the file builtins (FILOPEN ... FILEXISTP). Each open
// file is an entry of the machine's FileTable, named by a FILE atom whose
// property list is (FName path FHandle n FMode mode). Text lines are read
// as UTF-8 (else Windows-1251) and written as UTF-8 with "\n"; blocks move
// bytes unchanged. ResetMachine and EXIT close every entry with its journal
// line and leave the table empty.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/machine.h"
#include "platform/fstr.h"
#include "platform/lineinput.h"

namespace ql {

struct FileEntry {
  int16_t number = 0;  // runtime file number; 0 in a free entry
  Text path;           // the absolute path as written
  int64_t position = 1;  // FILLOC's position, counted from 1
  int16_t mode = 0;
  Text atomName;
  Ref atom;
  int fd = -1;                        // every mode but -1
  std::unique_ptr<Fstr> reader;       // mode -1
  std::unique_ptr<LineInput> input;   // mode 0
  std::string output;                 // modes 1 and 2: bytes not yet written
  bool pastEnd = false;               // modes 3 and 5: a read ran past the end

  bool isFree() const { return number == 0; }
};

class FileTable : public FileOutputs {
 public:
  explicit FileTable(Machine&) {}
  ~FileTable() override;
  void closeAll(Machine& m) override;
  bool openForOutput(TextView atomName) override;
  bool writeLineNow(TextView atomName, TextView text) override;

  // Entries 1..count; the table never holds more than NFIL.
  std::vector<std::unique_ptr<FileEntry>> entries;

  FileEntry* byNumber(int16_t number);
  FileEntry* byAtomName(TextView name);
};

FileTable& fileTable(Machine& m);

// Reads a block at the file's place into `data` (its size stays; bytes past
// the end become zeros) and moves the place on; 0 or a failure number.
int32_t readFileBlock(FileEntry& file, std::span<uint8_t> data);
int32_t writeFileBlock(FileEntry& file, std::span<const uint8_t> data);

// A 64-bit unsigned count given as two 32-bit halves, low half first.
double HiLoToDbl(int32_t low, int32_t high);

}  // namespace ql
