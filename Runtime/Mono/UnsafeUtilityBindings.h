#pragma once
// The internal calls behind the script class MoxelEngine.UnsafeUtility: raw memory allocated, freed
// and copied with the engine's allocators, the size of a struct type, and errors logged from
// script code. The managed allocator value picks the memory label: 2 TempAlloc, 3 TempJobAlloc,
// 4 NativeArray; any other value allocates nothing and frees nothing. A negative size or
// alignment, an alignment that is not a power of two and a missing type raise ArgumentException or
// ArgumentNullException in the calling script.

// The registrar of these internal calls (RegisterAllInternalCalls runs it).
void RegisterUnsafeUtilityBindings();
