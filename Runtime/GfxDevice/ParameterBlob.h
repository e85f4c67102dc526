#pragma once
// The parameter value blob of one program and draw: the property values its GpuProgramParameters
// read, in the program's own order, as one little-endian byte array of 4-byte aligned fields. It
// travels in the threaded command stream, so the layout is exact:
//
//  1. the global value section: entries {i16 parameter index, u16 element count n, n elements}
//     (elements of 4, 16 or 64 bytes for the float, vector and matrix groups), then {-1, 0};
//  2. one such section per constant buffer, indices into that buffer's own list;
//  3. the texture section: u32 count, then {i32 texture unit, i32 sampler index, u32 texture ID};
//  4. the buffer section: entries {i32 parameter index, u32 buffer handle}, then i32 -1;
//  5. the sampler section: u32 count, then {i32 bind point, u32 sampler state}.
//
// The main-thread writer (GpuProgramParameters::PackParameters) can also list where values came
// from another source than the local sheet, so that those can be refreshed later.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Where the main-thread lookups found a value.
enum PropertySource : std::int32_t
{
    kPropertySourceLocal = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNotInitialized = 3,
    kPropertySourceNotFound = 4,
};

// One place in a blob whose value came from the global sheet, the built-ins or nowhere.
struct ParameterPatch
{
    std::uint64_t blobOffset;   // the first element; a texture entry; a buffer's handle word
    std::int32_t nameID;        // for a built-in texture source its tagged id
    std::int32_t sourceIndex;   // the index in the source sheet, or the built-in index
    std::int32_t textureUnit;   // textures only
    std::int16_t samplerIndex;  // textures only
    std::uint16_t available;    // elements the source holds (1 for textures and buffers)
    std::uint16_t written;      // elements written (1 for textures and buffers)
    std::uint8_t reserved[6];
};
static_assert(sizeof(ParameterPatch) == 32, "patch records are 32 bytes");

enum ParameterPatchKind : int
{
    kPatchFloats = 0,
    kPatchVectors = 1,
    kPatchMatrices = 2,
    kPatchTextures = 3,
    kPatchBuffers = 4,
    kPatchKindCount = 5,
};

struct ParameterPatchList
{
    dynamic_array<ParameterPatch> patches[kPatchKindCount] = {
        dynamic_array<ParameterPatch>(kMemGfxDevice), dynamic_array<ParameterPatch>(kMemGfxDevice),
        dynamic_array<ParameterPatch>(kMemGfxDevice), dynamic_array<ParameterPatch>(kMemGfxDevice),
        dynamic_array<ParameterPatch>(kMemGfxDevice)};
    // Value elements written through patched entries: floats, vectors, matrices.
    std::uint64_t elementTotals[3] = {0, 0, 0};
    std::uint64_t texturePatchCount = 0;
    std::uint64_t bufferPatchCount = 0;
};

// How the main-thread writer finds the stand-in texture of a dimension for a texture found
// nowhere: the texture subsystem installs its default textures. Without one the ID is 0.
using DefaultTextureLookup = TextureID (*)(int dimension);
void SetDefaultTextureLookup(DefaultTextureLookup lookup);

// Apply the texture or the sampler section at position to the shader stage, when it holds any
// entries; both return the position after the section.
const std::uint8_t* ApplyTextureSection(const std::uint8_t* position, GfxDevice& device, int stage);
const std::uint8_t* ApplySamplerSection(const std::uint8_t* position, GfxDevice& device, int stage);
