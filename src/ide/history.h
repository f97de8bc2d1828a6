// CmdHistory: the last 100 inputs of the read-eval-print cycle, as typed,
// and the recall position that walks them from the newest to the oldest.
#pragma once

#include <deque>

#include "platform/text.h"

namespace ql {

class CmdHistory {
 public:
  static constexpr std::size_t Capacity = 100;

  // Keeps the input, dropping the oldest beyond the capacity.
  void add(TextView input);
  // The entry to recall next, moving the position one entry older; after
  // the oldest the newest comes again. Empty when there is none.
  Text recall();
  // The next recall starts from the newest.
  void restart() { position_ = 0; }
  std::size_t count() const { return entries_.size(); }

 private:
  std::deque<Text> entries_;  // oldest first
  std::size_t position_ = 0;  // 1-based entry of the next recall, 0 the newest
};

}  // namespace ql
