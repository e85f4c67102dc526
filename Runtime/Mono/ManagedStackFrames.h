#pragma once
// Names the frames of managed methods in native stack traces. The scripting runtime compiles
// methods into memory that no loaded module holds; while its functions are resolved, the native
// trace asks here about such addresses and the runtime describes the method that contains one.
// Any thread may ask; a thread the runtime does not know is answered through the root domain.

#include "Runtime/Core/Containers/String.h"

// Appends the runtime's description of the managed method around address to out; false when the
// runtime is not up or the address lies in no method it compiled.
bool DescribeManagedStackFrame(void* address, core::string& out);

// Puts DescribeManagedStackFrame behind the native stack traces, or takes it away again.
void InstallManagedStackFrameNames();
void RemoveManagedStackFrameNames();
