/*
 * Gets zeroed memory from the kernel, or from calloc for small tables, and throws std::bad_alloc
 * when there is none. No size is recorded, so each release needs the size of its mapping.
 */
#include "core/pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace ql {

namespace {
constexpr std::size_t KernelBytes = 1 << 20;
}

void* allocatePages(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void freePages(void* p, std::size_t bytes) { munmap(p, bytes); }

void dropPages(void* p, std::size_t bytes) { madvise(p, bytes, MADV_DONTNEED); }

// A failed mremap leaves the old mapping as it was, so the caller still owns p after the throw.
void* resizePages(void* p, std::size_t bytes, std::size_t newBytes) {
  void* moved = mremap(p, bytes, newBytes, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  return moved;
}

void* allocateHugePages(std::size_t bytes) {
  bytes = hugeSize(bytes);
  // One huge page more than asked, and the parts outside the aligned
  // mapping given back.
  auto* p = static_cast<char*>(allocatePages(bytes + HugePageSize));
  auto start = reinterpret_cast<uintptr_t>(p);
  // With 2 MiB asked and a start at 3 MiB, the mapping ends at 7 MiB: aligned is 4 MiB, and 3 to 4
  // and 6 to 7 go back.
  const uintptr_t aligned = (start + HugePageSize - 1) & ~(uintptr_t(HugePageSize) - 1);
  if (aligned > start) munmap(p, aligned - start);
  if (const uintptr_t end = start + bytes + HugePageSize; end > aligned + bytes)
    munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  auto* region = reinterpret_cast<void*>(aligned);
  madvise(region, bytes, MADV_HUGEPAGE);
  return region;
}

void* allocateZeroed(std::size_t bytes) {
  if (bytes < KernelBytes) {
    void* p = std::calloc(1, bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  void* p = allocatePages(bytes);
  madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

// The size must be the one given to allocateZeroed, as it alone tells calloc memory from mapped
// pages.
void freeZeroed(void* p, std::size_t bytes) {
  if (bytes < KernelBytes) std::free(p);
  else freePages(p, bytes);
}

}  // namespace ql
