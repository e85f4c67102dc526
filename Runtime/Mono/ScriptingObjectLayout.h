#pragma once
// Where the 64-bit Mono runtimes the player loads keep the parts of managed objects that native
// code reads directly. The offsets are checked against the running runtime once, when the
// scripting host starts over a domain (VerifyScriptingObjectLayout); a runtime that lays its
// objects out otherwise is refused.

#include <cstddef>

#include "Runtime/Mono/MonoTypes.h"

// The object header: class vtable pointer, then the synchronisation word.
constexpr std::size_t kScriptingObjectHeaderSize = 16;
// A managed string: its length in UTF-16 code units (i32), then the code units.
constexpr std::size_t kScriptingStringLengthOffset = 16;
constexpr std::size_t kScriptingStringCharsOffset = 20;
// A one-dimensional managed array: its element count, then the packed elements.
constexpr std::size_t kScriptingArrayLengthOffset = 24;
constexpr std::size_t kScriptingArrayElementsOffset = 32;
// A boxed value, and a System.Type's runtime type handle, follow the header.
constexpr std::size_t kScriptingBoxedValueOffset = kScriptingObjectHeaderSize;
constexpr std::size_t kScriptingReflectionTypeHandleOffset = kScriptingObjectHeaderSize;
// The native-object address in the engine's managed Object class (its field m_CachedPtr).
constexpr std::size_t kScriptingWrapperNativePointerOffset = kScriptingObjectHeaderSize;

// Compares every offset above with what the runtime reports for objects it makes in the current
// domain; engineObjectClass (the engine's managed Object, may be null) is checked for its native
// pointer field. Reports each mismatch as an error and returns false when there is one.
bool VerifyScriptingObjectLayout(MonoClass* engineObjectClass);
