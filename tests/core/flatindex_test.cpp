#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "core/flatindex.h"

namespace ql {
namespace {

// A slot whose hash is the key modulo Spread: a small Spread makes probe
// runs long and wrap around the end of the array, so removals must shift
// the right slots back.
template <std::size_t Spread>
struct Slot {
  std::size_t key = 0;  // 0 is the empty slot
  int value = 0;
  bool used() const { return key != 0; }
  std::size_t hash() const { return key % Spread; }
};

template <std::size_t Spread>
std::size_t probeFor(const FlatIndex<Slot<Spread>>& index, std::size_t key) {
  return index.probe(key % Spread, [key](const Slot<Spread>& s) { return s.key == key; });
}

TEST(FlatIndexTest, AgreesWithAMapThroughInsertsAndRemovals) {
  FlatIndex<Slot<7>> index;
  std::unordered_map<std::size_t, int> model;
  std::mt19937 rnd(7);
  for (int step = 0; step < 20000; ++step) {
    std::size_t key = 1 + rnd() % 300;
    std::size_t i = probeFor(index, key);
    if (rnd() % 3 == 0) {
      if (index.at(i)) index.erase(i);
      model.erase(key);
      if (step % 500 == 0) index.shrinkToFit();
    } else if (Slot<7>* s = index.at(i)) {
      s->value = step;
      model[key] = step;
    } else {
      index.makeRoomForOne();
      index.fill(probeFor(index, key), Slot<7>{key, step});
      model[key] = step;
    }
    ASSERT_EQ(index.size(), model.size());
  }
  for (std::size_t key = 1; key <= 300; ++key) {
    const Slot<7>* s = index.at(probeFor(index, key));
    auto it = model.find(key);
    ASSERT_EQ(s != nullptr, it != model.end()) << key;
    if (s) {
      EXPECT_EQ(s->value, it->second) << key;
    }
  }
}

// Spread keys, as the object list's hashes spread them: consecutive keys
// hashed to themselves would make one probe run of the whole table, and
// every removal would walk it.
struct SpreadSlot {
  std::size_t key = 0;  // 0 is the empty slot
  int value = 0;
  bool used() const { return key != 0; }
  std::size_t hash() const { return std::size_t(mixBits(key)); }
};

std::size_t probeFor(const FlatIndex<SpreadSlot>& index, std::size_t key) {
  return index.probe(mixBits(key), [key](const SpreadSlot& s) { return s.key == key; });
}

TEST(FlatIndexTest, LargeTablesKeepEveryKeyThroughGrowthAndShrinking) {
  constexpr std::size_t n = 200000;  // past the kernel's size
  FlatIndex<SpreadSlot> index;
  for (std::size_t key = 1; key <= n; ++key) {
    index.makeRoomForOne();
    std::size_t i = probeFor(index, key);
    ASSERT_EQ(index.at(i), nullptr);  // fresh memory reads as empty
    index.fill(i, SpreadSlot{key, int(key)});
  }
  for (std::size_t key = 1; key <= n; ++key)
    if (key % 10 != 0) index.erase(probeFor(index, key));
  index.shrinkToFit();
  EXPECT_EQ(index.size(), n / 10);
  for (std::size_t key = 1; key <= n; ++key) {
    const SpreadSlot* s = index.at(probeFor(index, key));
    ASSERT_EQ(s != nullptr, key % 10 == 0) << key;
    if (s) {
      EXPECT_EQ(s->value, int(key));
    }
  }
}

}  // namespace
}  // namespace ql
