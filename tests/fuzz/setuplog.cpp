// The installation log: the bytes as setup.log, read for the components
// and files the uninstaller removes.
#include "fuzz.h"
#include "setup/setuplog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::setup::readSetupLog(ql::fuzz::bytesOf(data, size));
  return 0;
}
