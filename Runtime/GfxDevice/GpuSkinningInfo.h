#pragma once
// The record a graphics device keeps for one skinned mesh it skins on the GPU: made by
// GfxDevice::CreateGpuSkinningInfo, destroyed by GfxDevice::DeleteGpuSkinningInfo. Each device
// derives its own.

#include <cstdint>

struct GpuSkinningInfo
{
    // The number of bones the record's bone matrices have room for (0 before the first upload).
    virtual std::uint32_t GetBoneCapacity() const = 0;
    virtual ~GpuSkinningInfo() = default;
};
