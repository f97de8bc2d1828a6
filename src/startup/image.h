// Workspace images: WRITEIMAGE writes the whole machine — atoms, pairs, the
// global context and the resource tables — into one binary file, and
// ReadImage rebuilds the machine from it. The file is read whole and checked
// before anything changes; the rebuild uses only what was checked.
//
// The five sections after the global context (windows, hash tables, BLOBs,
// dialogs, controls) are records of one ordered table: each writes its
// count and records, and parses them without effects into a step that
// applies them. The engine fills hash tables and BLOBs; the window
// subsystems add theirs. A section without its subsystem writes the count
// 0, and the reader refuses a file with records there.
#pragma once

#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/machine.h"

namespace ql {

// The image's little-endian fields. Texts are an I4 count of UTF-8 bytes
// and the bytes; object ids are I4, 0 for no object.
class ImageOut {
 public:
  void i2(int16_t v) { put(v, 2); }
  void i4(int32_t v) { put(uint32_t(v), 4); }
  void u1(uint8_t v) { bytes.push_back(char(v)); }
  void r8(double v) {
    uint64_t b = std::bit_cast<uint64_t>(v);
    put(uint32_t(b), 4);
    put(uint32_t(b >> 32), 4);
  }
  void text(TextView t);
  void block(std::string_view b);
  // Fails the write when a count does not fit its field.
  bool fits(std::size_t n, int bits) {
    if (n > (std::size_t(1) << (bits - 1)) - 1) ok = false;
    return ok;
  }
  // The id an atom or pair has in this file, 0 for none.
  int32_t id(const Obj* o) const;

  std::string bytes;
  std::unordered_map<const Obj*, int32_t> ids;
  bool ok = true;

 private:
  void put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(char(v >> (8 * i)));
  }
};

class ImageIn {
 public:
  explicit ImageIn(std::string_view data) : data_(data) {}
  int16_t i2() { return int16_t(get(2)); }
  int32_t i4() { return int32_t(get(4)); }
  uint8_t u1() { return uint8_t(get(1)); }
  double r8() {
    uint64_t low = get(4);
    return std::bit_cast<double>(uint64_t(get(4)) << 32 | low);
  }
  Text text();
  std::string_view block(int32_t n);
  // A count of records of at least `recordSize` bytes each: negative, or
  // more than the bytes left could hold, damages the file.
  int32_t count(int32_t n, std::size_t recordSize);
  std::size_t left() const { return damaged ? 0 : data_.size() - pos_; }
  void skip(std::size_t n) { pos_ += n; }

  bool damaged = false;      // cut short or inconsistent
  bool unsupported = false;  // holds records this build cannot restore

 private:
  uint32_t get(int n);
  std::string_view data_;
  std::size_t pos_ = 0;
};

// The ids of the file's records: whether an id names a record, and the
// object rebuilt from it once the rebuild has made them.
class ImageIds {
 public:
  void add(int32_t id, std::size_t record);
  bool known(int32_t id) const { return id != 0 && find(id) >= 0; }
  bool isPair(int32_t id) const { return find(id) >= int64_t(atoms); }
  Obj* object(int32_t id) const {
    int64_t r = id ? find(id) : -1;
    return r < 0 ? nullptr : objects[std::size_t(r)];
  }

  std::size_t atoms = 0;
  std::vector<Obj*> objects;  // by record: atoms first, then pairs

 private:
  int64_t find(int32_t id) const;
  std::vector<int32_t> dense_;  // record + 1 by id, for ids 1..records
  std::unordered_map<int32_t, std::size_t> sparse_;
};

using ImageApply = std::function<void(Machine&, const ImageIds&)>;

struct ImageSection {
  // Writes the section's count and records.
  void (*write)(Machine& m, ImageOut& out);
  // Reads the section and checks it against the running tables without
  // changing anything; `apply` gets the step that restores it.
  void (*parse)(Machine& m, ImageIn& in, const ImageIds& ids, ImageApply& apply);
};

enum class ImageSectionKind { Windows, HashTables, Blobs, Dialogs, Controls, Count };

// Restores the image in the named file, or in one chosen in a dialog when
// the name is empty.
void ReadImage(Machine& m, TextView name);

// The development environment's window holds each progress step of a restore
// on screen this long, without pumping; other programs restore at full speed.
void setRestoreStepPause(std::chrono::milliseconds pause);

// The READIMAGE command: the input, without characters below code 32 and
// in upper case, begins with "(READIMAGE" and ends with ")".
bool isReadImageInput(TextView input);
// Runs the command: ReadImage with the name in its double quotes (as typed),
// or the dialog; a malformed command only adds the right form to the output.
void runReadImageInput(Machine& m, TextView input);

}  // namespace ql
