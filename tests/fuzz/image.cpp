// Workspace images: the bytes as an image file restored into a fresh
// machine, whose rebuilt objects the collector then walks.
#include "fuzz.h"
#include "session/toplevel.h"
#include "startup/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto m = ql::fuzz::sandboxedMachine();
  const auto path = ql::fuzz::scratchFile(ql::fuzz::bytesOf(data, size), "input.img");
  ql::ReadImage(*m, ql::fromUtf8(path.string()));
  ql::runCycle(*m, u"(GC)", u"(GC)");
  return 0;
}
