// Memory mapped straight from the kernel: zeroed pages that take memory
// only once written, for tables too large or too sparse for malloc, and
// PagedVector, a growing array that moves its pages instead of copying them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace ql {

// Zeroed pages that take memory only once written.
void* allocatePages(std::size_t bytes);
void freePages(void* p, std::size_t bytes);
// Gives the memory back; the pages read as zeros again.
void dropPages(void* p, std::size_t bytes);
// The pages of `p` in a mapping of newBytes, moved without a copy; the
// pages added are zero.
void* resizePages(void* p, std::size_t bytes, std::size_t newBytes);
// Zeroed pages in huge pages where the kernel has them: the mapping is
// aligned to HugePageSize and takes whole ones (hugeSize), each cleared
// at its first touch, for a table used all over or not at all.
constexpr std::size_t HugePageSize = std::size_t(2) << 20;
constexpr std::size_t hugeSize(std::size_t bytes) { return (bytes + HugePageSize - 1) / HugePageSize * HugePageSize; }
void* allocateHugePages(std::size_t bytes);
// Zeroed memory for a slot array; large arrays come straight from the
// kernel (already zero, huge pages where it can), small ones from malloc.
void* allocateZeroed(std::size_t bytes);
void freeZeroed(void* p, std::size_t bytes);

// A vector of plain values that grows by moving its pages: a growth neither
// copies what it holds nor touches its pages again, and room it has not
// used yet costs no memory.
template <class T>
class PagedVector {
  static_assert(std::is_trivially_copyable_v<T>, "its values move with their pages");

 public:
  PagedVector() = default;
  ~PagedVector() {
    if (data_) freePages(data_, capacity_ * sizeof(T));
  }
  PagedVector(const PagedVector&) = delete;
  PagedVector& operator=(const PagedVector&) = delete;

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Throws std::bad_alloc and changes nothing when the room cannot be had.
  // From HugeFrom on the values go to huge pages, copied there once: a
  // vector that large would otherwise take a fault for every page.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    constexpr std::size_t PageValues = 4096 / sizeof(T), FirstValues = 65536 / sizeof(T), HugeFrom = 256 * 1024;
    n = std::max(n, FirstValues);  // addresses only: the pages come as they are written
    std::size_t bytes = (n + PageValues - 1) / PageValues * PageValues * sizeof(T);
    T* moved;
    if (bytes < HugeFrom) {
      moved = static_cast<T*>(data_ ? resizePages(data_, capacity_ * sizeof(T), bytes) : allocatePages(bytes));
    } else {
      bytes = hugeSize(bytes);
      moved = static_cast<T*>(allocateHugePages(bytes));
      if (data_) {
        std::copy(data_, data_ + size_, moved);
        freePages(data_, capacity_ * sizeof(T));
      }
    }
    data_ = moved;
    capacity_ = bytes / sizeof(T);
  }
  void push_back(T v) {
    if (size_ == capacity_) reserve(std::max<std::size_t>(1, 2 * capacity_));
    data_[size_++] = v;
  }
  void shrink(std::size_t n) { size_ = std::min(size_, n); }
  void swap(PagedVector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace ql
