// Tests that run in a child process under a limit on its address space.
// The sanitizers map more than such limits leave: plain builds only.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace ql::testing {

// The address space this process has mapped.
inline rlim_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

// Lets the address space grow `bytes` above what is mapped now, or (0) as
// far as it could at first.
inline void limitAddressSpace(rlim_t bytes) {
  static rlimit first = [] {
    rlimit l{};
    getrlimit(RLIMIT_AS, &l);
    return l;
  }();
  rlimit limit = first;
  if (bytes) limit.rlim_cur = mappedBytes() + bytes;
  setrlimit(RLIMIT_AS, &limit);
}

// Runs `body` in a child process and checks that it gave 0. An exception
// that escapes the body fails too: the child runs on the test's thread
// alone, which would otherwise end it quietly.
template <class Body>
void expectZeroInChild(Body body) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 100;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "100: an exception escaped; else the failed checks";
}

}  // namespace ql::testing
