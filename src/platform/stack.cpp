// Raising the stack limit and re-executing; see stack.h.
#include "platform/stack.h"

#include <unistd.h>

#include <cstdlib>

namespace ql {

namespace {

// Set across the re-exec so that the new image does not try again.
constexpr const char* kReexecMarker = "QUILLANE_STACK_REEXEC";

// Raises the soft limit; true when it was raised.
bool raiseStackLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return false;
  const std::optional<rlim_t> raised = raisedStackLimit(limit.rlim_cur, limit.rlim_max);
  if (!raised) return false;
  limit.rlim_cur = *raised;
  return setrlimit(RLIMIT_STACK, &limit) == 0;
}

}  // namespace

std::optional<rlim_t> raisedStackLimit(rlim_t soft, rlim_t hard) {
  const rlim_t wanted = hard < kWantedStack ? hard : kWantedStack;  // RLIM_INFINITY is the largest
  if (soft == RLIM_INFINITY || soft >= wanted) return std::nullopt;
  return wanted;
}

void ensureLargeStack(int argc, char** argv) {
  // The marker is dropped at once so that programs we start check for themselves.
  const bool reexecuted = std::getenv(kReexecMarker) != nullptr;
  unsetenv(kReexecMarker);
  if (!raiseStackLimit() || reexecuted || argc < 1) return;
  setenv(kReexecMarker, "1", 1);
  execv("/proc/self/exe", argv);
  unsetenv(kReexecMarker);  // exec failed: run on with the stack we have
}

}  // namespace ql
