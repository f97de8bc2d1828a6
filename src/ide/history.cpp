/*
 * Keeps a bounded queue of inputs and steps back through it by a 1-based position.
 */
#include "ide/history.h"

namespace ql {

void CmdHistory::add(TextView input) {
  entries_.emplace_back(input);
  if (entries_.size() > Capacity) entries_.pop_front();
}

Text CmdHistory::recall() {
  if (entries_.empty()) return {};
  // With three entries the recalls give 3, 2, 1, then 3 again.
  std::size_t k = position_ ? position_ : entries_.size();
  position_ = k - 1;
  return entries_[k - 1];
}

}  // namespace ql
