// Running the program's body on a thread with a large stack; see stack.h.
#include "platform/stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace ql {

namespace {

struct Call {
  int (*body)(int, char**);
  int argc;
  char** argv;
  int result = 0;
};

void* runCall(void* p) {
  auto* call = static_cast<Call*>(p);
  call->result = call->body(call->argc, call->argv);
  return nullptr;
}

// Starts the call on a new thread with a stack of `size` bytes.
bool startOn(std::size_t size, Call& call, pthread_t& thread) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool started = pthread_attr_setstacksize(&attr, size) == 0 &&
                       pthread_create(&thread, &attr, runCall, &call) == 0;
  pthread_attr_destroy(&attr);
  return started;
}

// The address space still free under RLIMIT_AS; none is a limit too.
std::size_t addressRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  std::size_t pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const std::size_t mapped = pages * std::size_t(sysconf(_SC_PAGESIZE));
  return limit.rlim_cur > mapped ? std::size_t(limit.rlim_cur - mapped) : 0;
}

// The stack to try first: the wanted one, halved while it would take more
// than a quarter of the room a limit leaves, so the heap keeps the rest.
std::size_t firstStackSize() {
  const std::size_t room = addressRoom();
  std::size_t size = kWantedStack;
  while (size > kLeastStack && size > room / 4) size /= 2;
  return size;
}

}  // namespace

int runOnLargeStack(int (*body)(int, char**), int argc, char** argv) {
  Call call{body, argc, argv};
  pthread_t thread;
  for (std::size_t size = firstStackSize(); size >= kLeastStack; size /= 2)
    if (startOn(size, call, thread)) {
      pthread_join(thread, nullptr);
      return call.result;
    }
  return body(argc, argv);
}

}  // namespace ql
