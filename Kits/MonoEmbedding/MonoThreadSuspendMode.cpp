// The stock runtime suspends threads cooperatively by default ("hybrid"), which makes every
// transition between native and managed code pay for a state change. The player runs all script
// code on threads it attaches itself and never blocks the collector in native code for long, so
// the runtime is told to suspend preemptively. The runtime reads the variable when it starts; this
// constructor runs when the library is opened, before that. A value the user set is kept.

#include <cstdlib>

namespace
{
__attribute__((constructor)) void SelectPreemptiveThreadSuspend()
{
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
}
} // namespace
