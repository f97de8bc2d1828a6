// The handler bindings of every module, joined by the dispatcher at start.
// The core only declares the list: start-up, which stands above every
// engine module, gathers it (startup/bindings.cpp). A module that binds
// builtins adds its table there.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

std::span<const std::span<const Binding>> allBindings();

}  // namespace ql
