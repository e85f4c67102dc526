#pragma once
// The Vulkan device's vertex declarations: a declaration keeps the input layout it was asked for
// and the set of channels the layout feeds, from which pipeline creation builds its vertex input
// state; nothing Vulkan-specific is made here. The device owns one VertexDeclarationCacheVK and
// hands declarations out through the shared cache's lookup.

#include <cstdint>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

struct VertexDeclarationVK : VertexDeclaration
{
    // Bit i is set when channel i has a dimension other than 0.
    std::uint32_t channelMask = 0;
};

std::uint32_t ComputeVertexChannelMask(const VertexDeclarationKey& layout);

class VertexDeclarationCacheVK : public VertexDeclarationCache
{
public:
    VertexDeclarationCacheVK() = default;
    ~VertexDeclarationCacheVK() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexDeclarationKey& layout) override;
    void DeleteVertexDeclaration(VertexDeclaration* declaration) override;
};
