#pragma once
// Native stack traces of the calling thread as text, for error reports. Safe from any thread;
// captures run one at a time under a process-wide lock. Frames of code that no loaded module
// holds (managed methods the scripting runtime compiled) are named by the describer that the
// scripting host installs while its runtime is up.

#include "Runtime/Core/Containers/String.h"

// Replaces output with up to 128 frames of the calling thread, innermost first, one line each:
// "#<n> 0x<address> in <function> + 0x<offset> (<module>)", or "?? (<module> + 0x<offset>)" when no
// symbol covers the address; outside every module "[Mono JITed code]" padded to 35 characters and
// the describer's text, or "??" when there is no describer or it does not know the address. The
// frame of this function itself is never listed; framesToSkip drops that many more of the
// innermost frames.
void GetNativeStackTrace(core::string& output, int framesToSkip);

// Appends one such line for each of the count return addresses in frames after the first
// framesToSkip of them, numbered from 0. Addresses captured elsewhere (another thread's, a signal
// context's) are formatted the same way.
void FormatStackFrames(void* const* frames, int count, int framesToSkip, core::string& output);

// Appends a description of the code at address to out and answers true, or answers false when the
// address is not one it knows. Called from any thread that takes a trace.
using ManagedFrameDescriber = bool (*)(void* address, core::string& out);
// Installs the describer (null removes it). Install before the runtime it asks can be reached by a
// trace and remove it before that runtime goes away.
void SetManagedFrameDescriber(ManagedFrameDescriber describer);
