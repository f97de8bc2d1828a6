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

}  // namespace

int runOnLargeStack(int (*body)(int, char**), int argc, char** argv) {
  Call call{body, argc, argv};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return body(argc, argv);
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attr, kWantedStack) == 0 &&
                 pthread_create(&thread, &attr, runCall, &call) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return body(argc, argv);
  pthread_join(thread, nullptr);
  return call.result;
}

}  // namespace ql
