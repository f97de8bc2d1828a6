#include "platform/faultguard.h"

#include <setjmp.h>
#include <signal.h>

#include <vector>

namespace ql {

namespace {

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kFaultCount = int(sizeof kFaults / sizeof kFaults[0]);
constexpr std::size_t kSignalStackSize = 64 * 1024;  // the handler only jumps

// The handlers in place before the guarded call; one call at a time runs
// guarded (one interpreter thread per process).
struct sigaction previousActions[kFaultCount];
thread_local sigjmp_buf* activeJump = nullptr;

int faultIndex(int sig) {
  for (int i = 0; i < kFaultCount; ++i)
    if (kFaults[i] == sig) return i;
  return 0;
}

void onFault(int sig, siginfo_t*, void*) {
  if (sigjmp_buf* jump = activeJump) siglongjmp(*jump, sig);
  // Another thread faulted: give the signal back to its old handler, which
  // sees the fault again when the instruction is retried.
  sigaction(sig, &previousActions[faultIndex(sig)], nullptr);
}

}  // namespace

int runGuarded(void (*fn)(void*), void* context) {
  std::vector<char> signalStack(kSignalStackSize);
  stack_t ours{}, theirs{};
  ours.ss_sp = signalStack.data();
  ours.ss_size = signalStack.size();
  sigaltstack(&ours, &theirs);
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kFaults) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < kFaultCount; ++i) sigaction(kFaults[i], &action, &previousActions[i]);

  sigjmp_buf jump;
  const int fault = sigsetjmp(jump, 1);  // 1: the jump back unblocks the signal
  if (fault == 0) {
    activeJump = &jump;
    fn(context);
  }
  activeJump = nullptr;

  for (int i = 0; i < kFaultCount; ++i) sigaction(kFaults[i], &previousActions[i], nullptr);
  sigaltstack(&theirs, nullptr);
  return fault;
}

}  // namespace ql
