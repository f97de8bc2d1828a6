#include "platform/stack.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr rlim_t kMiB = rlim_t(1) << 20;

// Exit statuses of the child that runs ensureLargeStack.
enum ChildStatus { kReturned = 10, kReturnedMarked, kReexecBig, kReexecSmall, kSetupFailed };

// Set in the child; the image that ensureLargeStack re-executes sees it and
// reports its stack limit before any test runs.
constexpr const char* kChildVariable = "QL_STACK_TEST_CHILD";

[[maybe_unused]] const bool reportedReexec = [] {
  if (!std::getenv(kChildVariable)) return false;
  rlimit limit{};
  getrlimit(RLIMIT_STACK, &limit);
  const bool big = !ql::raisedStackLimit(limit.rlim_cur, limit.rlim_max);
  const bool marked = std::getenv("QUILLANE_STACK_REEXEC") != nullptr;
  _exit(big && marked ? kReexecBig : kReexecSmall);
}();

rlim_t hardStackLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_STACK, &limit);
  return limit.rlim_max;
}

// Calls ensureLargeStack in a child whose soft limit is `soft`, optionally with
// the re-exec marker already set, and returns the child's exit status.
int runEnsureLargeStack(rlim_t soft, bool marked) {
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = soft;
    if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(kSetupFailed);
    setenv(kChildVariable, "1", 1);
    if (marked) setenv("QUILLANE_STACK_REEXEC", "1", 1);
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    ql::ensureLargeStack(1, argv);
    _exit(std::getenv("QUILLANE_STACK_REEXEC") ? kReturnedMarked : kReturned);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Stack, RaisedLimitIsCappedByHardLimit) {
  struct Case { rlim_t soft, hard; std::optional<rlim_t> raised; };
  const Case cases[] = {
      {8 * kMiB, RLIM_INFINITY, ql::kWantedStack},
      {8 * kMiB, 64 * kMiB, 64 * kMiB},
      {8 * kMiB, 8 * kMiB, std::nullopt},
      {ql::kWantedStack, RLIM_INFINITY, std::nullopt},
      {1024 * kMiB, RLIM_INFINITY, std::nullopt},
      {RLIM_INFINITY, RLIM_INFINITY, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.soft << " " << c.hard);
    EXPECT_EQ(ql::raisedStackLimit(c.soft, c.hard), c.raised);
  }
}

TEST(Stack, SmallLimitReexecutesWithBigStack) {
  if (hardStackLimit() != RLIM_INFINITY && hardStackLimit() <= 8 * kMiB)
    GTEST_SKIP() << "hard stack limit leaves nothing to raise";
  EXPECT_EQ(runEnsureLargeStack(8 * kMiB, false), kReexecBig);
}

TEST(Stack, BigEnoughLimitReturnsAtOnce) {
  const rlim_t hard = hardStackLimit();
  EXPECT_EQ(runEnsureLargeStack(hard < ql::kWantedStack ? hard : ql::kWantedStack, false),
            kReturned);
}

TEST(Stack, ReexecutedImageDoesNotReexecuteAgain) {
  if (hardStackLimit() != RLIM_INFINITY && hardStackLimit() <= 8 * kMiB)
    GTEST_SKIP() << "hard stack limit leaves nothing to raise";
  EXPECT_EQ(runEnsureLargeStack(8 * kMiB, true), kReturned);  // and the marker is gone
}

}  // namespace
