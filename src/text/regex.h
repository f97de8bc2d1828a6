// Regular expressions: the matcher settings that RXPARAM sets and RXTEST,
// RXREPLACE and RXEXECUTE use. Matching is PCRE2 (16-bit, UTF) with options
// close to JavaScript's; positions count UTF-16 code units. The settings
// belong to the machine (regexSettings); RESTART and reading an image leave
// them alone.
#pragma once

#include <memory>

#include "core/machine.h"
#include "platform/text.h"

namespace ql {

struct CompiledRegex;  // regex.cpp: the compiled pattern, kept until the settings change

struct RegexSettings : ModuleState {
  RegexSettings();
  ~RegexSettings() override;
  RegexSettings(const RegexSettings&) = delete;
  RegexSettings& operator=(const RegexSettings&) = delete;

  bool created = false;  // a matcher exists: the first valid RX* call made it
  Text pattern;
  bool global = false;
  bool ignoreCase = false;
  bool multiLine = false;
  std::unique_ptr<CompiledRegex> compiled;
};

// The machine's settings, made at their first use.
inline RegexSettings& regexSettings(Machine& m) { return m.moduleState<RegexSettings>(ModuleSlot::Regex); }

}  // namespace ql
