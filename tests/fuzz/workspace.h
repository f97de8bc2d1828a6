// A sandboxed machine that serves input after input. Making a machine
// costs far more than most inputs, so it is kept for as long as none of
// them changes it: after each input a fingerprint of everything a later
// input could see (variables, definitions, properties, the lists they
// reach, the settings and counters) is compared with the one it was made
// with, and a machine that differs is made anew. Each input thus meets a
// fresh machine, and a fault reproduces from its input alone.
#pragma once

#include <cstdint>
#include <memory>

#include "fuzz.h"

namespace ql::fuzz {

class Workspace {
 public:
  // `prepare` fills each new machine before its first input.
  using Prepare = void (*)(Machine&);
  explicit Workspace(Prepare prepare = nullptr, Machine::NameFilter omits = outsideWorld)
      : prepare_(prepare), omits_(omits) {}

  // The machine for the next input, as it was made.
  Machine& machine();
  // After each input: clears its outcome (flags, output, `*`) and drops the
  // machine when the input changed it.
  void inputDone();

 private:
  Prepare prepare_;
  Machine::NameFilter omits_;
  std::unique_ptr<Machine> machine_;
  Ref star_;            // the value of `*` the machine was made with
  uint64_t fresh_ = 0;  // the fingerprint it was made with
};

}  // namespace ql::fuzz
