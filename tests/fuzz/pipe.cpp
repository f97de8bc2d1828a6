// The web worker's pipe: the bytes as everything the front end sends,
// cut into commands and requests and served by the worker's own loop until
// the pipe runs dry; replies go nowhere.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "fuzz.h"
#include "web/webhost.h"
#include "web/worker.h"

namespace {

bool omitted(ql::TextView name) { return ql::webOmits(name) || ql::fuzz::outsideWorld(name); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto m = ql::fuzz::sandboxedMachine(omitted);
  ql::WebHost host;
  m->host = &host;
  const auto path = ql::fuzz::scratchFile(ql::fuzz::bytesOf(data, size), "input.pipe");
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int to = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ql::WebWorker worker(*m, from, to, std::chrono::milliseconds(1));
  worker.serve();
  ::close(from);
  ::close(to);
  return 0;
}
