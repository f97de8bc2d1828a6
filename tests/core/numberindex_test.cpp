#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "core/numberindex.h"

namespace ql {
namespace {

// The value whose run mixes to `mixed` (with low bits 00): mixRun undone
// step by step.
int64_t valueMixingTo(uint64_t mixed) {
  constexpr uint64_t c = NumberIndex::RunMultiplier;
  uint64_t inverse = c;  // Newton's step doubles the bits right each time
  for (int k = 0; k < 6; ++k) inverse *= 2 - c * inverse;
  uint64_t run = mixed ^ (mixed >> 31);
  run = (run * inverse) & NumberIndex::RunMask;
  run ^= run >> 31;
  return int64_t(run << 2);
}

// Values that share one bucket of counts and one place among the recent
// values, more than a count can hold.
std::vector<int64_t> crowdedValues(std::size_t n) {
  std::vector<int64_t> values;
  for (uint64_t k = 1; values.size() < n; ++k) {
    const uint64_t mixed = k << 20;
    if (const int64_t v = valueMixingTo(mixed); v >= 0) values.push_back(v);
  }
  return values;
}

// Keys compare values: every key of a value outside the dense table gives
// the value back, down to the bits a shift could lose.
TEST(NumberIndexTest, KeysAreOneToOne) {
  const uint64_t top = uint64_t(1) << 62;
  const auto firstSparse = int64_t(NumberIndex::DenseSize);
  for (int64_t v : {int64_t(-1), int64_t(-5), firstSparse, firstSparse + 5, int64_t(999999999999999999),
                    int64_t(-999999999999999999), int64_t(12345 + top), int64_t(12345 + 2 * top),
                    int64_t(12345 + 3 * top)}) {
    const uint64_t key = NumberIndex::Key(v).bits;
    EXPECT_EQ(valueMixingTo(key >> 2) | int64_t(key & 3), v) << v;
  }
}

TEST(NumberIndexTest, CrowdedBucketKeepsEveryValueFindable) {
  const std::vector<int64_t> values = crowdedValues(300);
  std::vector<Atom> atoms(values.size());
  NumberIndex index;
  for (std::size_t k = 0; k < values.size(); ++k) {
    ASSERT_EQ(index.find(values[k]), nullptr);
    index.makeRoomForOne();
    index.addRecent(values[k], &atoms[k]);  // each moves the one before on
  }
  EXPECT_EQ(index.size(), values.size());
  EXPECT_FALSE(index.remove(values[0], &atoms[1]));  // not this atom's value
  for (std::size_t k = 10; k < values.size(); ++k) ASSERT_TRUE(index.remove(values[k], &atoms[k]));
  EXPECT_EQ(index.size(), 10u);
  for (std::size_t k = 0; k < values.size(); ++k)
    EXPECT_EQ(index.find(values[k]), k < 10 ? &atoms[k] : nullptr) << k;
}

TEST(NumberIndexTest, AgreesWithAMapThroughAddsAndRemovals) {
  // Counting runs, negatives, far values, a crowded bucket and the end of
  // the direct table.
  std::vector<int64_t> values = crowdedValues(40);
  for (int64_t v = 8000; v < 14000; ++v) values.push_back(v);
  for (int64_t v = -3000; v < -1000; ++v) values.push_back(v);
  constexpr auto dense = int64_t(NumberIndex::DenseSize);  // both sides of the direct table's end
  for (int64_t v = dense - 300; v < dense + 300; ++v) values.push_back(v);
  std::mt19937_64 rnd(55);
  for (int k = 0; k < 3000; ++k) values.push_back(int64_t(rnd() % 999999999999999999ull));
  std::vector<Atom> atoms(values.size());
  std::unordered_map<int64_t, Atom*> model;
  NumberIndex index;
  for (int step = 0; step < 200000; ++step) {
    const std::size_t k = rnd() % values.size();
    const int64_t v = values[k];
    if (model.count(v)) {
      ASSERT_EQ(index.find(v), model[v]) << v;
      if (rnd() % 2) {
        ASSERT_TRUE(index.remove(v, model[v]));
        model.erase(v);
      }
    } else {
      ASSERT_EQ(index.find(v), nullptr) << v;
      index.makeRoomForOne();
      if (step % 5 == 0) index.add(v, &atoms[k]);
      else index.addRecent(v, &atoms[k]);
      model[v] = &atoms[k];
    }
    ASSERT_EQ(index.size(), model.size());
  }
  for (std::size_t k = 0; k < values.size(); ++k)
    ASSERT_EQ(index.find(values[k]), model.count(values[k]) ? model[values[k]] : nullptr);
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find(values[0]), nullptr);
}

}  // namespace
}  // namespace ql
