#pragma once
// SpriteMask (ClassID 331, renderer type 9): a renderer that draws the shape of a sprite into the
// stencil buffer twice, at a back and at a front sorting position, so that the sprites between the
// two can be shown or hidden by it. The positions are its two sorting entries: without a custom
// range the mask spans every position (back key 0, front key 0xFFFFFFFF), with one they come from
// the back and front layer and order, the back never above the front (CheckConsistency). Main
// thread only, except the transform job (SpriteMaskTransforms.h).

#include <cstdint>

#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererUpdateManager.h"

struct DeviceStencilState;

class SpriteMask : public Renderer
{
    MOXEL_DECLARE_OBJECT_CLASS(SpriteMask, Renderer)

    static constexpr ClassID kClassID = 331;
    static constexpr float kDefaultAlphaCutoff = 0.2f;

    explicit SpriteMask(MemLabelIdentifier label);
    ~SpriteMask() override = default;

    // No sprite and the default cutoff; the range and the sorting entries are kept.
    void Reset() override;
    // The cutoff kept within 0..1; the back layer lowered to the front one, and for equal layers
    // the back order lowered to the front one.
    void CheckConsistency() override;
    // Renderer's wake-up, then the sprite reference resolved, the sorting keys rewritten and the
    // transform marked for the sprite masks' transform job.
    void AwakeFromLoad(int awakeMode) override;

    InstanceID GetSpriteInstanceID() const { return m_Sprite.GetInstanceID(); }
    // The sprite the reference resolved to when the mask last woke or was given its sprite.
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    void SetSprite(Sprite* sprite);
    float GetAlphaCutoff() const { return m_MaskAlphaCutoff; }
    void SetAlphaCutoff(float cutoff) { m_MaskAlphaCutoff = cutoff; }

    // The custom range: the back and front positions, each a layer and an order.
    bool IsCustomRangeActive() const { return m_IsCustomRangeActive; }
    void SetCustomRangeActive(bool active);
    std::int16_t GetFrontSortingLayer() const { return m_FrontSortingLayer; }
    std::int16_t GetFrontSortingOrder() const { return m_FrontSortingOrder; }
    std::int16_t GetBackSortingLayer() const { return m_BackSortingLayer; }
    std::int16_t GetBackSortingOrder() const { return m_BackSortingOrder; }
    void SetFrontRange(std::int16_t layer, std::int16_t order);
    void SetBackRange(std::int16_t layer, std::int16_t order);

    // Entry 0 the back position, entry 1 the front one; callers pass an index below the count.
    std::uint32_t GetSortingEntryCount() const override { return 2; }
    const SortingEntry& GetSortingEntry(std::uint32_t entry) const override
    {
        return m_SortingEntries[entry];
    }
    void SetSortingEntry(const SortingEntry& value, std::uint32_t entry) override
    {
        m_SortingEntries[entry] = value;
    }
    // The keys of both entries from the range (or the whole span without one).
    void RefreshSortingData() override;

    // The node of the front position: none without a sprite (the page buffer untouched); else the
    // common data and 24 bytes of node data from the entry's page buffer, filled by FillRenderNode.
    std::int32_t PrepareRenderNode(dynamic_array<RenderNode>& nodes,
                                   const VisibleRendererEntry& entry) override;
    // Registers the render-node preparation of renderer type 9: the mask's PrepareRenderNode.
    static void RegisterRenderNodeCallbacks();
    // Fills a node whose custom data is set for the mask's sorting entry (0 back, 1 front): a
    // reference on the sprite's mesh and the back-entry flag in the custom data, the sorting entry
    // in the node, and the release of the reference as the node's clean-up.
    static void FillRenderNode(RenderNode& node, SpriteMask& mask, std::uint32_t entry);

    // The transform job of renderer type 9: each changed transform's sprite mask gets its world
    // matrix, transform type and world bounds, the bounds also into the scene's entry
    // (Renderer::ApplyTransformUpdate). Transforms whose game object has no sprite mask any more
    // are passed over. Runs on job workers.
    static void UpdateTransformsJob(const RendererJobData& data, const TransformAccess* transforms,
                                    std::uint32_t count);
    // The class hooks. InitializeClass registers the transform job of renderer type 9, the mask
    // resources to be made once the player's graphics are up, the stencil states' creation and
    // release with the device's create and destroy callbacks, and the type's render-node
    // preparation. CleanupClass takes the two device callbacks back and forgets the mask material.
    static void InitializeClass();
    static void CleanupClass();

    // The stencil states of the back (0) and front (1) entries, made through the current device
    // where missing; null while no device has made them.
    static void CreateStencilStates();
    static void ForgetStencilStates();
    static const DeviceStencilState* GetStencilState(std::uint32_t entry);
    // The stencil states, then a material of the "Sprites/Mask" shader (the error shader when it is
    // missing) with hide flags 61, kept as the mask material (0 when none was made).
    static void InitializeMaskResources();
    static InstanceID GetMaskMaterial();

    // Serialization: Renderer's fields, then "m_Sprite", "m_MaskAlphaCutoff", the front and back
    // layers and orders ("SInt16") and "m_IsCustomRangeActive", aligned.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    static void RegisterResourceCallbacks();
    // Asks the transform-change dispatch for the changes of this mask's transform.
    void WatchTransform();

    PPtr<Sprite> m_Sprite;
    Sprite* m_CachedSprite = nullptr;
    float m_MaskAlphaCutoff = kDefaultAlphaCutoff;
    bool m_IsCustomRangeActive = false;
    std::int16_t m_FrontSortingOrder = 0;
    std::int16_t m_FrontSortingLayer = 0;
    std::int16_t m_BackSortingOrder = 0;
    std::int16_t m_BackSortingLayer = 0;
    SortingEntry m_SortingEntries[2];
};
