#include <gtest/gtest.h>

#include <cstdint>

#include "core/pages.h"

namespace ql {
namespace {

// The vector moves its pages while small and copies its values into huge
// pages once large: through both kinds of growth, a shrink and a swap, it
// keeps every value in its place.
TEST(PagedVector, KeepsItsValuesThroughEveryGrowth) {
  PagedVector<uint64_t> v;
  const std::size_t n = 200000;  // 1.6 MB: past the move to huge pages
  for (std::size_t i = 0; i < n; ++i) {
    v.push_back(i * 3 + 1);
    ASSERT_GE(v.capacity(), v.size());
  }
  ASSERT_EQ(v.size(), n);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(v[i], i * 3 + 1) << i;
  EXPECT_EQ(v.capacity() * sizeof(uint64_t) % HugePageSize, 0u);

  v.shrink(10);
  v.push_back(7);
  EXPECT_EQ(v.size(), 11u);
  EXPECT_EQ(v[9], 28u);
  EXPECT_EQ(v[10], 7u);

  PagedVector<uint64_t> other;
  other.swap(v);
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(other.size(), 11u);
  uint64_t sum = 0;
  for (uint64_t x : other) sum += x;
  EXPECT_EQ(sum, 3 * 45 + 10 + 7u);
}

TEST(PagedVector, AHugeMappingIsAlignedToItsPages) {
  void* p = allocateHugePages(3 * 1024 * 1024);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % HugePageSize, 0u);
  static_cast<char*>(p)[hugeSize(3 * 1024 * 1024) - 1] = 1;  // the rounded size is mapped
  freePages(p, hugeSize(3 * 1024 * 1024));
}

}  // namespace
}  // namespace ql
