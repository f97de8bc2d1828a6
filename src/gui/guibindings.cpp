#include "gui/guibindings.h"

namespace ql {

// A window subsystem adds its table here (declared extern, defined at the
// bottom of its module).
std::span<const std::span<const Binding>> guiBindings() { return {}; }

}  // namespace ql
