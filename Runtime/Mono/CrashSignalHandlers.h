#pragma once
// The player's handling of fatal hardware signals: a crash leaves a fixed line and the native
// stack of the faulting thread in the log, then the process aborts. The handlers are installed
// while the scripting runtime is set up, before the runtime's own, and the runtime is told to
// chain: it keeps the faults it turns into managed exceptions (a null dereference in script code
// becomes a NullReferenceException) and passes every other fault on to these handlers.
//
// The handler runs inside the signal and may interrupt any code, the allocator and the log's lock
// included, so it only makes async-signal-safe calls: it runs on an alternate stack of its own
// (a stack overflow is reported too), formats into fixed buffers, writes with write(2) straight to
// the log's descriptor and prints symbol names as the binary records them (demangling allocates).
// Only a frame that no symbol names is described by the scripting runtime, while it is up.

#include <signal.h>

#include <cstddef>

// SIGSEGV, SIGBUS, SIGFPE and SIGILL, in this order, then the runtime's signal chaining. A signal
// whose handler cannot be installed is reported ("Error setting signal handler for signal %d") and
// skipped. Main thread, once, with the runtime bound.
void InstallCrashSignalHandlers();
// The runtime gives each thread it attaches a signal stack of its own, the main thread's included,
// of a few pages: the stack walk of a crash report needs more, and past its end it would write over
// whatever memory lies below. Puts the handlers' own stack back; main thread, after the runtime
// attached it.
void ReclaimCrashSignalStack();
// The same installation for one signal, without the runtime.
void InstallCrashSignalHandler(int signalNumber);

// "Receiving unhandled NULL exception", the native stack, then abort(). Never returns.
[[noreturn]] void HandleCrashSignal(int signalNumber, siginfo_t* info, void* context);

// The calling thread's native stack, one "#<n>  <address> in <name>" line per frame, starting four
// frames above this function's own.
void PrintNativeStackTrace();

// One frame line as the trace writes it ("#%-3d%016p in %s" and a newline, in printf's terms) into
// buffer; the length written, cut to fit capacity (at least 1, for the terminating zero).
std::size_t FormatCrashFrameLine(char* buffer, std::size_t capacity, int index, const void* address,
                                 const char* name);
