// A main-thread stack big enough for deep evaluation.
// The kernel sizes the main thread's stack from RLIMIT_STACK at exec time, so
// raising the limit takes effect only after the program re-executes itself.
#pragma once

#include <sys/resource.h>

#include <optional>

namespace ql {

inline constexpr rlim_t kWantedStack = rlim_t(512) << 20;

// The soft limit to set for a stack of kWantedStack bytes (or the hard limit when
// that is lower), or nothing when the soft limit is already large enough.
std::optional<rlim_t> raisedStackLimit(rlim_t soft, rlim_t hard);

// Called first thing in main: raises the limit and, when it had to, re-executes
// the program once with the same arguments. Returns when no re-exec is needed or
// when the re-exec fails.
void ensureLargeStack(int argc, char** argv);

}  // namespace ql
