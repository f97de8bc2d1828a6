// Foreign code that faults: runs a function with the hardware faults it may
// raise (SIGSEGV, SIGBUS, SIGFPE, SIGILL) turned into an answer, so one wrong
// call into a shared library does not end the process. The faults are
// caught only on the calling thread and only while the function runs, on a
// signal stack of their own; the handlers and the signal stack that were
// there before are put back afterwards, so a fault anywhere else stays a
// crash. abort() and the other signals are not caught.
#pragma once

namespace ql {

// Runs fn(context) and answers 0 when it returned, or the number of the
// signal that ended it. A faulting fn is abandoned where it stood, so it
// must hold no object that needs destroying.
int runGuarded(void (*fn)(void*), void* context);

}  // namespace ql
