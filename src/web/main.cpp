// varnex R W [MB]: the web worker, driven by its front end over two
// inherited pipe descriptors, R to read requests from and W to write replies
// to; MB bounds its address space, so that one user's evaluation runs out of
// memory alone instead of taking the machine's.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>

#include "platform/failures.h"
#include "platform/sanitizer.h"
#include "platform/stack.h"
#include "web/worker.h"

static int run(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  ql::WebHost host;
  ql::Machine m(ql::webOmits);
  m.host = &host;
  ql::Text report;
  int slot = -1;
  // The command line is two numbers with a blank between them.
  if (argc < 3) return 0;
  char* end = nullptr;
  long readFd = std::strtol(argv[1], &end, 10), writeFd = std::strtol(argv[2], &end, 10);
  ql::WebWorker worker(m, int(readFd), int(writeFd));
  bool ready = false;
  try {
    ready = ql::InitLispWeb(m, report, slot);
  } catch (const std::bad_alloc&) {
    worker.send(ql::errorReply(ql::Failure::OutOfMemory, ql::failureDescription(ql::Failure::OutOfMemory)));
    return 1;
  } catch (const std::system_error& e) {
    int number = ql::failureNumber(e.code().value());
    worker.send(ql::errorReply(number, ql::failureDescription(number)));
    return 1;
  }
  worker.send(ql::toUtf8(ql::startReply(report)));
  if (!ready) return 0;
  return worker.serve();
}

// The bound is set before the stack is chosen, which leaves room for the
// heap under it. The sanitizers' shadow memory needs more address space
// than any such bound leaves, so their builds run without one.
static void limitMemory(const char* megabytes) {
#if !defined(QL_ADDRESS_SANITIZER)
  char* end = nullptr;
  const unsigned long long mb = std::strtoull(megabytes, &end, 10);
  rlimit limit{};
  if (mb == 0 || *end != '\0' || getrlimit(RLIMIT_AS, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max = std::min(limit.rlim_max, rlim_t(mb) << 20);  // never above the inherited bound
  setrlimit(RLIMIT_AS, &limit);
#else
  (void)megabytes;
#endif
}

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) {
  if (argc > 3) limitMemory(argv[3]);
  return ql::runOnLargeStack(run, argc, argv);
}
