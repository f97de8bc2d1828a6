// The Lisp reader: the bytes as the text of one input, read into pairs and
// atoms and printed back in both notations.
#include "core/printer.h"
#include "core/reader.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto m = ql::fuzz::sandboxedMachine();
  ql::Ref read = ql::ReadExpr(*m, ql::fuzz::textOf(data, size));
  if (!m->errFlag) {
    ql::printDiag(*m, read.get());
    ql::printReadable(*m, read.get());
  }
  return 0;
}
