// The handler tables of the builtins that need windows (graphics windows,
// run-time dialogs, common dialogs): every host with windows offers them,
// and the dispatcher binds them after the engine's own.
#pragma once

#include <span>

#include "core/builtin_types.h"

namespace ql {

std::span<const std::span<const Binding>> guiBindings();

}  // namespace ql
