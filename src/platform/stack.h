// A stack big enough for deep evaluation. The main thread's stack is sized by
// RLIMIT_STACK when the program is loaded, so the program runs its body on a
// large stack of its own instead.
#pragma once

#include <cstddef>

namespace ql {

inline constexpr std::size_t kWantedStack = std::size_t(512) << 20;
// The smallest stack still worth having: the deepest evaluation the depth
// limit allows takes about 16 MB, where the main thread has 8 MB.
inline constexpr std::size_t kLeastStack = std::size_t(32) << 20;

// Runs body(argc, argv) on a stack of kWantedStack bytes and gives its
// result. The calling thread runs it, switched to that stack (a thread of
// its own in a sanitizer build). Under a limit on the address space the
// stack takes at most a quarter of the room left, down to kLeastStack, and
// is halved again while no stack of its size can be mapped; when none can,
// the body runs on the calling thread's own stack.
int runOnLargeStack(int (*body)(int, char**), int argc, char** argv);

}  // namespace ql
