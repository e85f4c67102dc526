#pragma once
// InstancingProps: what one applied shader pass declares in its instancing buffer, the constant
// buffer whose arrays hold per-instance values: how many instances one draw can take (the
// smallest array, at most 1023), which built-in per-instance arrays it reads, and every other
// property the pass's programs read, marked instanced (float, vector or matrix array) or not. The
// owner of an applied pass keeps one and re-initialises it when the programs change; a pass
// without an instancing buffer leaves the instance count 0 and is drawn without instancing.
// Owned by one thread; never shared.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

class GpuProgramParameters;

constexpr int kInstancingStageCount = 6;
// The largest instance count of one draw: the per-instance arrays hold at most this many elements.
constexpr std::uint32_t kMaxInstanceCount = 1023;

// Which built-in per-instance arrays a pass reads.
enum InstancingBuiltinFlags : std::uint32_t
{
    kInstancingLODFade = 1u << 0,        // "moxel_LODFadeArray"
    kInstancingSpriteFlip = 1u << 1,     // "moxel_SpriteFlipArray"
    kInstancingSpriteColor = 1u << 2,    // "moxel_SpriteRendererColorArray"
    kInstancingObjectToWorld = 1u << 3,  // "moxel_ObjectToWorldArray"
    kInstancingWorldToObject = 1u << 4,  // "moxel_WorldToObjectArray"
};

enum InstancedPropertyType : std::uint32_t
{
    kInstancedNotInBuffer = 0, // read by the programs, but not per instance
    kInstancedFloatArray = 1,
    kInstancedVectorArray = 2,
    kInstancedMatrixArray = 3,
};

struct InstancedProperty
{
    std::int32_t nameID;
    std::uint32_t type; // InstancedPropertyType
};

struct InstancingProps
{
    std::uint32_t maxInstanceCount = 0;
    std::uint32_t builtinFlags = 0;
    const ShaderPropertyStore* materialProperties = nullptr;
    dynamic_array<InstancedProperty> entries{kMemDynamicArray}; // sorted by id, one per id
    std::uint32_t instancedPropertyCount = 0;
    std::uint32_t bytesPerInstance = 0;

    // The programs of the last Init, which InitIfChanged compares with.
    const GpuProgramParameters* initPrograms[kInstancingStageCount] = {};

    void Reset();
    // Rebuilds every field from the programs' parameters (absent stages null); the material
    // properties become null.
    void Init(const GpuProgramParameters* const programs[kInstancingStageCount]);
    // The owner's cache of its applied pass: Init only when the programs differ from those of the
    // last Init, keeping the material properties. The owner must not outlive the programs it
    // compares (a program freed and another made at its address would look unchanged).
    void InitIfChanged(const GpuProgramParameters* const programs[kInstancingStageCount]);
    // Whether renderers carrying this property block may be instanced with the pass: only plain
    // floats, vectors and matrices, each either unused by the pass or instanced with its kind.
    bool IsPropertyBlockCompatible(const ShaderPropertyStore& block) const;
    // The entry of the id, or null.
    const InstancedProperty* FindEntry(int nameID) const;

    // A new instance store (label TempJobAlloc, reference count 1) with every instanced array
    // reserved at capacity elements (at most 1023): the custom entries in id order, then the
    // built-ins in flag-bit order. The arrays are for the caller to fill. Null when memory could
    // not be had.
    ShaderPropertyStore* CreateInstanceStore(std::uint32_t capacity) const;
    // Writes the material's matrix at materialIndex (an index into the material properties, or -1
    // for none, which writes the zero matrix) count times.
    void FillMatrixFromMaterial(Matrix4x4f* destination, std::uint32_t count, int materialIndex) const;
    // The material's float, vector or matrix of the id as stored (zeroes when the material lacks
    // it): 4, 16 or 64 bytes into out.
    void GetMaterialValue(int nameID, ShaderPropertyKind kind, void* out) const;
    // The material's value of the id (zeroes when it lacks it) in each of count slots.
    void FillWithMaterialValue(int nameID, ShaderPropertyKind kind, void* slots, std::uint32_t count) const;
};

// The interned name of a built-in per-instance array by its flag bit (0-4), and of the float that
// tells the programs the first array slot of the current draw ("moxel_BaseInstanceID").
int GetInstancingBuiltinName(int flagBit);
int GetBaseInstanceIDName();
// Bytes per instance of an instanced property type (4, 16, 64; 0 for kInstancedNotInBuffer).
std::uint32_t GetInstancedTypeBytes(std::uint32_t type);

// Whether the graphics device supports GPU instancing, as cached when its capabilities were last
// initialised; batch renderers instance only when it is set.
bool IsGPUInstancingSupported();
// Caches the instancing support of the capabilities just initialised (the hook of the
// graphics-capabilities event, installed at start-up).
void CacheGPUInstancingSupport();

// The per-instance LOD fade value: a negative fade (cross-fading out) passes unquantised as its
// magnitude, a positive one in sixteenths, 15/16 at most.
float QuantizeLODFade(float fade);
