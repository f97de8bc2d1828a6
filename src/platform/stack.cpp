// Running the program's body on a thread with a large stack; see stack.h.
#include "platform/stack.h"

#include <pthread.h>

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

}  // namespace

int runOnLargeStack(int (*body)(int, char**), int argc, char** argv) {
  Call call{body, argc, argv};
  pthread_t thread;
  for (std::size_t size = kWantedStack; size >= kLeastStack; size /= 2)
    if (startOn(size, call, thread)) {
      pthread_join(thread, nullptr);
      return call.result;
    }
  return body(argc, argv);
}

}  // namespace ql
