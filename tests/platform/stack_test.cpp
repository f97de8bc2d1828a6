#include "platform/stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "support/child_process.h"

namespace {

// The mapping the caller's frame stands in (the stack it runs on), and
// whether the mapping right below it is an inaccessible page, so that an
// overflow faults there instead of writing into whatever lies below.
struct OwnStack {
  std::size_t size = 0;
  bool guarded = false;
};
OwnStack ownStack() {
  int local = 0;
  const auto here = reinterpret_cast<std::uintptr_t>(&local);
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return {};
  OwnStack stack;
  unsigned long from = 0, to = 0, belowEnd = 0;
  char perms[5] = "", belowPerms[5] = "";
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {  // in rising address order
    if (std::sscanf(line, "%lx-%lx %4s", &from, &to, perms) != 3) continue;
    if (from <= here && here < to)
      stack = {to - from, belowEnd == from && std::strcmp(belowPerms, "---p") == 0};
    belowEnd = to;
    std::memcpy(belowPerms, perms, sizeof perms);
  }
  std::fclose(maps);
  return stack;
}

OwnStack seenStack;

int body(int argc, char** argv) {
  seenStack = ownStack();
  return argc == 2 && std::strcmp(argv[1], "deep") == 0 ? 42 : 1;
}

// Recursion that keeps about 64 KiB per level live on the stack.
int deep(int n) {
  volatile char block[64 * 1024];
  block[0] = char(n);
  if (n == 0) return block[0];
  return deep(n - 1) + block[0];
}

int deepBody(int, char**) {
  volatile int sink = deep(2000);  // about 128 MiB
  (void)sink;
  return 7;
}

TEST(Stack, BodyRunsOnALargeStackWithItsArguments) {
  char name[] = "prog", word[] = "deep";
  char* argv[] = {name, word, nullptr};
  EXPECT_EQ(ql::runOnLargeStack(body, 2, argv), 42);
  EXPECT_GE(seenStack.size, ql::kWantedStack);
  EXPECT_TRUE(seenStack.guarded);
  EXPECT_EQ(ql::runOnLargeStack(deepBody, 1, argv), 7);
}

#if !defined(__SANITIZE_ADDRESS__)
// The evaluator's deepest recursion, then a large heap block beside it.
int deepAndHeapBody(int, char**) {
  volatile int sink = deep(384);  // about 24 MiB
  (void)sink;
  std::unique_ptr<char[]> block(new (std::nothrow) char[std::size_t(200) << 20]);
  return block ? 7 : 2;
}

// Under a limit on the address space that leaves no room for the wanted
// stack, the body still gets a thread whose stack holds the evaluator's
// deepest recursion, and the stack leaves most of the room to the heap.
TEST(Stack, UnderAnAddressSpaceLimitASmallerStackServes) {
  ql::testing::expectZeroInChild([] {
    ql::testing::limitAddressSpace(300 << 20);
    char name[] = "prog";
    char* argv[] = {name, nullptr};
    const bool smaller = ql::runOnLargeStack(body, 1, argv) == 1 && seenStack.size >= ql::kLeastStack &&
                         seenStack.size <= (std::size_t(300) << 20) / 4 && seenStack.guarded;
    return smaller && ql::runOnLargeStack(deepAndHeapBody, 1, argv) == 7 ? 0 : 1;
  });
}
#endif

}  // namespace
