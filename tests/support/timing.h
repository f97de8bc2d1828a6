// What the tests that compare how a cost grows share: the shortest of a
// few runs, and the time a piece of work takes.
#pragma once

#include <algorithm>
#include <chrono>

namespace ql::testing {

// The shortest of `runs` runs of `timed`, which returns how long it took:
// two times compared that way shrug off a pause of a loaded machine.
template <class F>
auto fastestOf(int runs, F timed) {
  auto best = timed();
  for (int i = 1; i < runs; ++i) best = std::min(best, timed());
  return best;
}

template <class F>
std::chrono::steady_clock::duration timeOf(F work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

}  // namespace ql::testing
