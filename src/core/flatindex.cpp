/*
 * Hands out zeroed memory, from calloc below KernelBytes and from mapped pages at or above it.
 */
#include "core/flatindex.h"

#include <sys/mman.h>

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

void* allocateZeroed(std::size_t bytes) {
  if (bytes < KernelBytes) {
    void* p = std::calloc(1, bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  void* p = allocatePages(bytes);
  // Only a hint: its result is ignored, as the pages serve either way.
  madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

// `bytes` must equal the size allocated, which alone chooses between free and munmap.
void freeZeroed(void* p, std::size_t bytes) {
  if (bytes < KernelBytes) std::free(p);
  else freePages(p, bytes);
}

}  // namespace ql
