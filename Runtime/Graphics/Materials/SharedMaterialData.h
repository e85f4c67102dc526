#pragma once
// SharedMaterialData: the runtime half of a material, what a draw reads: the shader it was built
// for, the runtime property store, the keyword set, the state hashes, the override tags and the
// disabled passes. Shared by an atomic reference count between the material and the renderers
// that hold it; the material copies it before writing while anyone else holds it (copy on write),
// so a holder never sees it change. The flags are atomic because a material being destroyed
// clears its built bit in a block others may still read. The block also keeps the device
// recordings of its passes (PassStateCache), which its holder uses on one thread at a time; a copy
// starts without them, and the material empties them before every change of the block.

#include <atomic>
#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Materials/PassStateCache.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GrabPassTextureSet;
class Shader;
class ShaderPass;
struct ShaderPassContext;

enum SharedMaterialFlags : std::uint8_t
{
    kPropertiesBuilt = 1 << 0,
    kInstancingEnabled = 1 << 1,
    kStateDirty = 1 << 2,
};

class SharedMaterialData
{
public:
    explicit SharedMaterialData(MemLabelIdentifier label);
    // Copies everything but the reference count (the copy starts at 1).
    SharedMaterialData(MemLabelIdentifier label, const SharedMaterialData& source);
    virtual ~SharedMaterialData() = default;
    SharedMaterialData(const SharedMaterialData&) = delete;
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;

    // A new block (label, alignment 16), empty or copied; null when memory could not be had.
    static SharedMaterialData* Create(MemLabelIdentifier label);
    static SharedMaterialData* CreateCopy(MemLabelIdentifier label, const SharedMaterialData& source);

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the holder that drops the last frees the block with its label.
    void Release();
    int GetRefCount() const { return refCount.load(std::memory_order_acquire); }

    bool HasFlag(std::uint8_t flag) const { return (flags.load(std::memory_order_acquire) & flag) != 0; }
    void SetFlag(std::uint8_t flag) { flags.fetch_or(flag, std::memory_order_acq_rel); }
    void ClearFlag(std::uint8_t flag)
    {
        flags.fetch_and(static_cast<std::uint8_t>(~flag), std::memory_order_acq_rel);
    }
    // Built means both the bit and a shader.
    bool IsBuilt() const { return HasFlag(kPropertiesBuilt) && shader != nullptr; }

    // The value id of a tag override; 0 when none.
    int GetOverrideTag(int tagName) const;
    // Sets an override, or removes it when valueID is 0 or less.
    void SetOverrideTag(int tagName, int valueID);

    // Applies the pass with this block's properties and render-state key over the context, as
    // ShaderPass::ApplyPass does, and answers what it answers (the vertex variant's channel mask,
    // or -1). With useCache, unless the context renders from graphics jobs, a pass applied before
    // with the context's keywords replays its recording with the context's properties; a miss
    // on a device that records (the threaded client) records the application for the next time,
    // except for grab passes and passes whose state is read from properties at apply time.
    // output, when given, receives the six stage sub-programs bound.
    int ApplyPass(ShaderPassContext& context, Shader* shader, ShaderPass& pass, int passIndex, bool useCache,
                  const GrabPassTextureSet* grabTextures, ShaderSubProgram** output);
    // ApplyPass with this block's keywords added to the context's for the call.
    int ApplyPassWithMaterialKeywords(ShaderPassContext& context, Shader* shader, ShaderPass& pass, int passIndex,
                                      bool useCache, const GrabPassTextureSet* grabTextures,
                                      ShaderSubProgram** output);
    // Releases every recording of the pass-state cache.
    void InvalidatePassCache() { passStateCache.Clear(); }

    MemLabelIdentifier memLabel;
    std::atomic<int> refCount{1};
    Shader* shader = nullptr;
    ShaderPropertyStore properties;
    ShaderKeywordSet keywords;
    std::uint32_t shadowPassHash = 0;
    std::uint32_t renderStateKey = 0;
    std::atomic<std::uint8_t> flags{0};
    std::int32_t materialInstanceID = 0;
    dynamic_array<std::int32_t> disabledPasses;
    dynamic_array<std::pair<std::int32_t, std::int32_t>> overrideTags; // ascending tag-name id
    PassStateCache passStateCache;
};
