// A stack big enough for deep evaluation. The main thread's stack is sized by
// RLIMIT_STACK when the program is loaded, so the program runs its body on a
// thread of its own with a large stack instead.
#pragma once

#include <cstddef>

namespace ql {

inline constexpr std::size_t kWantedStack = std::size_t(512) << 20;
// The smallest stack still worth a thread: the deepest evaluation the depth
// limit allows takes about 16 MB, where the main thread has 8 MB.
inline constexpr std::size_t kLeastStack = std::size_t(32) << 20;

// Runs body(argc, argv) on a thread with a stack of kWantedStack bytes and
// gives its result; the calling thread waits. Under a limit on the address
// space the stack takes at most a quarter of the room left, down to
// kLeastStack, and is halved again while no thread of its size can be
// made; when none can, the body runs on the calling thread.
int runOnLargeStack(int (*body)(int, char**), int argc, char** argv);

}  // namespace ql
