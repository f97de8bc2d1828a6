// The configuration file: the bytes as quillane.ini, read by each of the
// three programs that read it, with every message it says.
#include "fuzz.h"
#include "startup/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ql::Text text = ql::ConfigText(ql::fuzz::textOf(data, size));
  for (ql::Program program : {ql::Desktop, ql::Server, ql::Web}) {
    ql::Settings settings;
    ql::Text said;
    ql::readConfig(text, program, settings, [&](ql::TextView message) { said += message; });
  }
  return 0;
}
