// BLOBs: named byte buffers of a length fixed when they are made. The store
// (`BlobTable`) holds NBLO numbered slots per machine; a slot belongs to the
// BLOB atom whose name it holds, and every user finds it by that name
// (`FindBlob`). The files, DLL and automation builtins and the workspace
// image read and replace a slot's bytes and never make or free slots. The
// store survives ResetMachine; initialisation makes it anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "core/machine.h"

namespace ql {

// A BLOB's bytes. The memory is had from the C allocator and checked, so a
// large size asked by a program fails instead of ending the process, and
// zeroed bytes come lazily.
class Bytes {
 public:
  // n zero bytes; false, with the buffer unchanged, when memory cannot be had.
  bool zeroed(std::size_t n);
  // A copy of the bytes; false, with the buffer unchanged, likewise.
  bool assign(std::span<const uint8_t> bytes);
  void clear() { *this = Bytes(); }
  uint8_t* data() const { return p_.get(); }
  std::size_t size() const { return n_; }
  std::span<uint8_t> span() const { return {p_.get(), n_}; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> p_;
  std::size_t n_ = 0;
};

struct BlobSlot {
  Bytes data;  // Data
  Text name;   // the owning atom's name; empty when free
  bool free = true;
};

class BlobTable : public ResourceOwner {
 public:
  explicit BlobTable(Machine& m) { renew(m.settings.nBlo); }
  // Slot k (1-based) is slots[k - 1].
  std::vector<BlobSlot> slots;
  int count = 0;  // the highest slot number handed out; never above slots.size()

  // NBLO free slots, as initialisation makes them.
  void renew(int size);
  BlobSlot& slot(int k) { return slots[std::size_t(k - 1)]; }
  void closeAll(Machine& m) override;
  bool closedByReset() const override { return false; }
};

BlobTable& blobTable(Machine& m);
// The slot number whose name is the atom's name (letter case counts), 0 when
// none.
int FindBlob(Machine& m, const Obj* blob);
// The slot of a BLOB atom, nullptr when it has none.
BlobSlot* blobSlot(Machine& m, const Obj* blob);

}  // namespace ql
