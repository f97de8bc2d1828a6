// Per-module state: what a library above the core keeps for each machine
// (the regular expressions' settings and compiled pattern), held by the
// machine without the core knowing its type. The owning module makes its
// state on first use through Machine::moduleState; it lives as long as the
// machine, and neither RESET nor EXIT touches it.
#pragma once

namespace ql {

enum class ModuleSlot { Regex, Count };

class ModuleState {
 public:
  virtual ~ModuleState() = default;
};

}  // namespace ql
