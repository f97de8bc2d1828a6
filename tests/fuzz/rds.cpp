// Source files: the bytes as a file loaded by RDS, each expression read,
// evaluated under the time limit and reported.
#include "core/atoms.h"
#include "startup/rds.h"
#include "workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ql::fuzz::Workspace workspace;
  ql::Machine& m = workspace.machine();
  const auto path = ql::fuzz::scratchFile(ql::fuzz::bytesOf(data, size), "input.lsp");
  {
    // As when a cycle loads the file: the cycle's time limit holds.
    ql::Ref name = ql::MakeString(m, ql::fromUtf8(path.string()));
    m.startTimeLimit();
    ql::lspRds(m, name.get());
    m.stopTimeLimit();
  }
  workspace.inputDone();
  return 0;
}
