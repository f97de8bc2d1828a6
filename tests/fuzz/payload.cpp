// Built programs: the bytes as an executable whose tail the stub reads its
// program from, and as the payload text itself.
#include "fuzz.h"
#include "ide/stub/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::readExeProgram({data, size});
  ql::parsePayload(ql::fuzz::textOf(data, size));
  return 0;
}
