// varnex R W: the web worker, driven by its front end over two inherited
// pipe descriptors, R to read requests from and W to write replies to.
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>

#include "platform/failures.h"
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

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) { return ql::runOnLargeStack(run, argc, argv); }
