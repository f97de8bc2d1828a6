// The read-eval-print cycle without its window: the bracket scan that
// decides when an input is complete, and one cycle over a complete input —
// read, echo, evaluate under the time limit, print the result with its
// notes and extra values, bind `*`, print the call statistics and close the
// dump block. Everything the output box gains goes to the host. It sits
// above start-up, whose restart, image reading and journal it calls; the
// window, the driver, the automation server and the stub run it.
#pragma once

#include "core/machine.h"

namespace ql {

struct InputScan {
  enum Kind { Complete, Unbalanced, EarlyClose, Empty } kind;
  Text readerText;         // the input without comments and control characters
  std::size_t closeAt = 0; // 1-based position of a ")" that comes too early
};

// The bracket scan over a whole input text (strings, ";" and "//" comments).
InputScan scanInput(TextView input);

// Runs one complete input. `raw` is the text as typed, `reader` its scan.
void runCycle(Machine& m, TextView raw, TextView reader);

// The extra values of a VALUES call, one line each after a line break
// ("\n" alone when there are none); empties the list.
Text extraValues(Machine& m);

// Whether the live pairs or atoms grew by more than TGC percent since the
// counts given; a zero count gives no growth that counts.
bool grewBeyond(const Machine& m, int32_t baseCells, int32_t baseAtoms);

}  // namespace ql
