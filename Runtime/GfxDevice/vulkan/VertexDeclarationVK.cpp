#include "Runtime/GfxDevice/vulkan/VertexDeclarationVK.h"

#include "Runtime/Allocator/MemoryMacros.h"

std::uint32_t ComputeVertexChannelMask(const VertexDeclarationKey& layout)
{
    std::uint32_t mask = 0;
    for (std::uint32_t channel = 0; channel < 8; ++channel)
    {
        if (layout.channels[channel].dimension != 0)
            mask |= 1u << channel;
    }
    return mask;
}

VertexDeclaration* VertexDeclarationCacheVK::CreateVertexDeclaration(const VertexDeclarationKey& layout)
{
    VertexDeclarationVK* declaration = MOXEL_NEW(VertexDeclarationVK, kMemGfxDevice);
    declaration->key = layout;
    declaration->channelMask = ComputeVertexChannelMask(layout);
    return declaration;
}

void VertexDeclarationCacheVK::DeleteVertexDeclaration(VertexDeclaration* declaration)
{
    MOXEL_DELETE(static_cast<VertexDeclarationVK*>(declaration), kMemGfxDevice);
}
