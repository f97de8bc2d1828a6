// The evaluator: the bytes as one input of the read-eval-print cycle, run
// under the machine's time limit in a workspace that already holds the
// structures text alone rarely makes — circular lists, shared sublists,
// huge numbers, deep nesting and long lists.
#include <cstdlib>

#include "core/toplevel.h"
#include "fuzz.h"

namespace {

const char16_t* const structures[] = {
    u"(SETQ C (LIST 1 2 3))",        u"(RPLACD (CDDR C) C)",  // a circular rest
    u"(SETQ CA (LIST 1 2))",         u"(RPLACA CA CA)",       // a list that holds itself
    u"(SETQ S (LIST 'A 2))",         u"(SETQ SH (LIST S S (CONS S S)))",
    u"(SETQ H (EXPT 10 400))",       u"(SETQ HF 1E308)",
    u"(SETQ HR (QUOTIENT H 7))",     u"(SETQ D NIL)",
    u"(DOTIMES (I 10000) (SETQ D (LIST D)))",  // deeper than the evaluation limit
    u"(SETQ L NIL)",                 u"(DOTIMES (I 20000) (SETQ L (CONS I L)))",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto m = ql::fuzz::sandboxedMachine();
  for (const char16_t* s : structures) ql::runCycle(*m, s, s);
  const ql::Text input = ql::fuzz::textOf(data, size);
  const ql::InputScan scan = ql::scanInput(input);
  if (scan.kind == ql::InputScan::Complete) ql::runCycle(*m, input, scan.readerText);
  if (m->evalDepth != 0) std::abort();  // a guard left unbalanced
  return 0;
}
