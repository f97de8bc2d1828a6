// The Lisp reader: the bytes as the text of one input, read into pairs and
// atoms and printed back in both notations.
#include "core/printer.h"
#include "core/reader.h"
#include "workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ql::fuzz::Workspace workspace;
  ql::Machine& m = workspace.machine();
  {
    ql::Ref read = ql::ReadExpr(m, ql::fuzz::textOf(data, size));
    if (!m.errFlag) {
      ql::printDiag(m, read.get());
      ql::printReadable(m, read.get());
    }
  }
  workspace.inputDone();
  return 0;
}
