// Backquote templates and the CONTEXT builtin.
#pragma once

#include "core/builtins.h"

namespace ql {

Ref BackQuote(Machine& m, Obj* x);
extern const std::span<const Binding> backquoteTable;

}  // namespace ql
