// libFuzzer's main, with the stack our programs evaluate on. The fuzz loop
// stays on the main thread, the only one whose hang alarm libFuzzer acts
// on, so instead of a thread of its own the process raises its stack limit
// and starts itself again: the main thread's stack is sized at start-up.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "fuzz.h"
#include "platform/stack.h"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*test)(const uint8_t*, size_t));

int main(int argc, char** argv) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const rlim_t wanted = std::min<rlim_t>(ql::kWantedStack, limit.rlim_max);
    if (limit.rlim_cur < wanted) {
      limit.rlim_cur = wanted;
      if (::setrlimit(RLIMIT_STACK, &limit) == 0) ::execv("/proc/self/exe", argv);
    }
  }
  return LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput);
}
