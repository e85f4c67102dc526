#pragma once
// The Mono embedding functions, reached only through process-wide pointers named and typed after
// the functions they hold. LoadMonoFunctions opens the runtime library and resolves every pointer
// by name; all are null until it succeeds. The pointers are written once on the main thread during
// start-up and read without locks afterwards.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoTypes.h"

// Hidden so that a runtime library loaded later never binds its own calls to these variables.
#define MONO_FUNCTION(returnType, name, parameters)                                                          \
    extern __attribute__((visibility("hidden"))) returnType(*name) parameters;
#include "Runtime/Mono/MonoFunctionList.h"
#undef MONO_FUNCTION

constexpr int kMonoFunctionCount = 214;

// Opens the library at libraryPath and resolves every function. True only when the library opened
// and all functions were found. Each missing function is reported on its own line, then the
// library is closed again and every pointer is null, since those found pointed into it.
bool LoadMonoFunctions(const core::string& libraryPath);

// Sets every pointer back to null and closes the library when it is open.
void UnloadMonoFunctions();

// The name of the function at index (0 .. kMonoFunctionCount - 1) in resolution order.
const char* GetMonoFunctionName(int index);
