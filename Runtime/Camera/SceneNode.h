#pragma once
// SceneNode: what culling reads of one renderer, in the renderer scene's node array and in the
// intermediate node lists. Culling streams over an array of these beside an array of world bounds
// of the same length.

#include <cstdint>

class BaseRenderer;

struct SceneNode
{
    static constexpr std::uint64_t kDefaultSceneCullingMask = 0x8000000000000000ull;
    static constexpr std::uint32_t kLODGroupMask = 0x0FFFFFFFu;
    static constexpr std::uint32_t kWillRenderObjectBit = 1u << 28;
    static constexpr std::uint32_t kRemovalPendingBit = 1u << 29;
    static constexpr std::uint32_t kShadowModeShift = 30;

    // Null for a slot whose renderer is not loaded.
    BaseRenderer* renderer;
    // Layer 0-31, tested against a camera's culling mask.
    std::int32_t layer;
    std::uint64_t sceneCullingMask;
    // Index in the occlusion data's static renderer list; -1 when absent from it.
    std::int32_t occlusionIndex;
    std::uint8_t lodMask;
    std::uint8_t lodTable;
    std::uint16_t reserved;
    // Bits 0-27 the LOD group index; bit 28 "OnWillRenderObject" present; bit 29 removal pending;
    // bits 30-31 the shadow casting mode.
    std::uint32_t packed;

    std::uint32_t GetLODGroup() const { return packed & kLODGroupMask; }
    std::uint32_t GetShadowCastingMode() const { return packed >> kShadowModeShift; }
};
