// Running the program's body on a large stack; see stack.h.
#include "platform/stack.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/sanitizer.h"

#if QL_ADDRESS_SANITIZER
#include <pthread.h>
#else
#include <sys/mman.h>
#include <ucontext.h>
#endif

namespace ql {

namespace {

struct Call {
  int (*body)(int, char**);
  int argc;
  char** argv;
  int result = 0;
};

#if QL_ADDRESS_SANITIZER
// The sanitizer follows threads, not stacks switched under it: the body
// gets a thread of its own.
void* runCall(void* p) {
  auto* call = static_cast<Call*>(p);
  call->result = call->body(call->argc, call->argv);
  return nullptr;
}

bool runOn(std::size_t size, Call& call) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, size) == 0 &&
                       pthread_create(&thread, &attr, runCall, &call) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  return started;
}
#else
// The calling thread switches to a stack of its own: a second thread would
// cost a short program's start more than all the rest of its set-up.
// makecontext passes no pointer: the call to start is left here for the
// moment between the switch and its start. Calls may nest (a test program
// runs on such a stack and tries it), so the contexts are each call's own.
Call* starting = nullptr;

void runCall() {
  Call* call = starting;
  call->result = call->body(call->argc, call->argv);
}

// The stack's top sits on a huge-page boundary and the stack may take huge
// pages: deep recursion then faults a page per 2 MB, not per 4 KB.
constexpr std::size_t HugePage = std::size_t(2) << 20;

bool runOn(std::size_t size, Call& call) {
  const std::size_t guard = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t mappedSize = guard + size + HugePage;
  void* mapped = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapped == MAP_FAILED) return false;
  auto* top = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(mapped) + mappedSize) & ~(HugePage - 1));
  char* stack = top - size;
  // An overflow meets an inaccessible page, as below a thread's stack.
  mprotect(stack - guard, guard, PROT_NONE);
  madvise(stack, size, MADV_HUGEPAGE);
  ucontext_t caller, callee;
  getcontext(&callee);
  callee.uc_stack.ss_sp = stack;
  callee.uc_stack.ss_size = size;
  callee.uc_link = &caller;
  makecontext(&callee, runCall, 0);
  starting = &call;
  swapcontext(&caller, &callee);
  munmap(mapped, mappedSize);
  return true;
}
#endif

// The address space still free under RLIMIT_AS; none is a limit too.
std::size_t addressRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  std::size_t pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const std::size_t mapped = pages * std::size_t(sysconf(_SC_PAGESIZE));
  return limit.rlim_cur > mapped ? std::size_t(limit.rlim_cur - mapped) : 0;
}

// The stack to try first: the wanted one, halved while it would take more
// than a quarter of the room a limit leaves, so the heap keeps the rest.
std::size_t firstStackSize() {
  const std::size_t room = addressRoom();
  std::size_t size = kWantedStack;
  while (size > kLeastStack && size > room / 4) size /= 2;
  return size;
}

}  // namespace

int runOnLargeStack(int (*body)(int, char**), int argc, char** argv) {
  Call call{body, argc, argv};
  for (std::size_t size = firstStackSize(); size >= kLeastStack; size /= 2)
    if (runOn(size, call)) return call.result;
  return body(argc, argv);
}

}  // namespace ql
