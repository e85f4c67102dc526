#pragma once
// Where the 64-bit Mono runtimes the player loads keep the parts of managed objects that native
// code reads directly. The offsets are the runtime's own and are relied on, not checked.

#include <cstddef>

// The object header: class vtable pointer, then the synchronisation word.
constexpr std::size_t kScriptingObjectHeaderSize = 16;
// A managed string: its length in UTF-16 code units (i32), then the code units.
constexpr std::size_t kScriptingStringLengthOffset = 16;
constexpr std::size_t kScriptingStringCharsOffset = 20;
// A one-dimensional managed array: its element count, then the packed elements.
constexpr std::size_t kScriptingArrayLengthOffset = 24;
constexpr std::size_t kScriptingArrayElementsOffset = 32;
