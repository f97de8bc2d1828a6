// The handler bindings of every module, joined by the dispatcher at start.
// A module that binds builtins adds its table here and in bindings.cpp.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

std::span<const std::span<const Binding>> allBindings();

}  // namespace ql
