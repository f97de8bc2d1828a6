#include "core/resources.h"

#include "core/machine.h"

namespace ql {

void closeResources(Machine& m, bool byReset) {
  for (auto& owner : m.resources)
    if (owner && (!byReset || owner->closedByReset())) owner->closeAll(m);
}

}  // namespace ql
