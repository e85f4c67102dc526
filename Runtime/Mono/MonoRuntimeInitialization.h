#pragma once
// The state of the embedded scripting runtime as the rest of the scripting host asks for it.

// Whether the runtime is up: its embedding functions are resolved and a root domain exists.
bool IsMonoRuntimeInitialized();
