/*
 * Returns a list whose single table is empty, so walking it binds nothing.
 */
#include "core/bindings.h"

namespace ql {

std::span<const std::span<const Binding>> allBindings() {
  static const std::span<const Binding> tables[] = {
      {},
  };
  return tables;
}

}  // namespace ql
