#pragma once
// Native stack traces of the calling thread as text, for error reports. Safe from any thread;
// captures run one at a time under a process-wide lock.

#include "Runtime/Core/Containers/String.h"

// Replaces output with up to 128 frames of the calling thread, innermost first, one line each:
// "#<n> 0x<address> in <function> + 0x<offset> (<module>)", or "?? (<module> + 0x<offset>)" when no
// symbol covers the address, or "??" outside every module. The frame of this function itself is never listed;
// framesToSkip drops that many more of the innermost frames.
void GetNativeStackTrace(core::string& output, int framesToSkip);
