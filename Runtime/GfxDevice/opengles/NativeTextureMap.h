#pragma once
// NativeTextureMap: the process-wide map from TextureID to the device's record of that texture (for
// the OpenGL device its GL texture record), read on every texture bind from any thread that holds
// texture identifiers (main thread, graphics worker, native plug-ins). Readers share a spin lock
// and never block in the kernel; Set and Remove are exclusive. Find copies the value out under the
// lock. The identifiers 0xFFFFFFFF and 0xFFFFFFFE are the table's own markers: Set refuses them.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace NativeTextureMap
{
// Inserts or replaces. False for a reserved identifier.
bool Set(TextureID id, void* value);
// Inserts unless the identifier holds a value already (which stays). False when nothing was stored.
bool SetIfAbsent(TextureID id, void* value);
// Erases when present.
void Remove(TextureID id);
// The value, or null.
void* Find(TextureID id);
// Entries held, for diagnostics.
std::size_t GetCount();
} // namespace NativeTextureMap

// Robert Jenkins' 32-bit integer hash, which spreads the sequential identifiers over the buckets.
std::uint32_t JenkinsHash32(std::uint32_t key);
