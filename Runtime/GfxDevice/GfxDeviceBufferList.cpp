// The buffers every device keeps for itself: the list of live buffers it created, its
// default-value vertex buffers and the vertex declarations of the layouts draws asked for.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr std::uint32_t kFloatNormalStride = 28;
constexpr std::uint32_t kPackedStride = 8;

std::uint32_t DefaultBufferStride(int kind)
{
    return kind == kDefaultVertexBufferFloatNormal ? kFloatNormalStride : kPackedStride;
}

std::size_t NextPowerOfTwo(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Every vertex of a kind holds the same words.
void FillDefaultVertices(int kind, std::uint32_t* words, std::size_t vertexCount)
{
    static const float kNormalAndTangent[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    const bool swapped = GetGraphicsCaps()->swapVertexColourWords;
    for (std::size_t i = 0; i < vertexCount; ++i)
    {
        switch (kind)
        {
        case kDefaultVertexBufferFloatNormal:
            std::memcpy(words + i * 7, kNormalAndTangent, sizeof(kNormalAndTangent));
            break;
        case kDefaultVertexBufferNormal:
            words[i * 2] = swapped ? 0x000000FFu : 0x00FF0000u;
            words[i * 2 + 1] = swapped ? 0x00FF0000u : 0x000000FFu;
            break;
        default:
            words[i * 2] = 0xFFFFFFFFu;
            words[i * 2 + 1] = 0;
            break;
        }
    }
}
} // namespace

void GfxDevice::RegisterBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->LinkBefore(m_LiveBuffers);
}

void GfxDevice::UnregisterBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->UnlinkFromList();
}

int GfxDevice::GetLiveBufferCount() const
{
    int count = 0;
    for (const GfxBuffer* b = m_LiveBuffers.GetNextInList(); b != nullptr && b != &m_LiveBuffers;
         b = b->GetNextInList())
        ++count;
    return count;
}

DefaultVertexBuffer GfxDevice::GetDefaultVertexBuffer(int kind, std::size_t vertexCount)
{
    if (kind < 0 || kind >= kDefaultVertexBufferKindCount)
        return DefaultVertexBuffer{nullptr, 0};
    const std::uint32_t stride = DefaultBufferStride(kind);
    // A size the buffer description cannot hold is refused rather than wrapped.
    const std::size_t limit = 0xFFFFFFFFu / (2u * stride);
    std::size_t n = vertexCount > 0 ? vertexCount : 1;
    if (n > limit)
        return DefaultVertexBuffer{nullptr, stride};
    GfxBuffer*& slot = m_DefaultVertexBuffers[kind];
    if (slot != nullptr && slot->GetSize() >= stride * n)
        return DefaultVertexBuffer{slot, stride};

    if (slot != nullptr)
    {
        DeleteBuffer(slot);
        slot = nullptr;
    }
    n = NextPowerOfTwo(n);
    dynamic_array<std::uint32_t> words(kMemTempAlloc);
    if (!words.resize(n * stride / sizeof(std::uint32_t)))
        return DefaultVertexBuffer{nullptr, stride};
    FillDefaultVertices(kind, words.data(), n);
    const GfxBufferDesc desc = {static_cast<std::uint32_t>(stride * n), kGfxBufferTargetVertex,
                                kGfxBufferUsageStatic, stride};
    slot = CreateBuffer(desc, words.data(), 0);
    return DefaultVertexBuffer{slot, stride};
}

void GfxDevice::ReleaseDefaultVertexBuffers()
{
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexDeclarationKey& key)
{
    for (VertexDeclaration* declaration : m_VertexDeclarations)
    {
        if (std::memcmp(&declaration->key, &key, sizeof(key)) == 0)
            return declaration;
    }
    VertexDeclaration* declaration = MOXEL_NEW(VertexDeclaration, kMemGfxDevice);
    if (declaration == nullptr)
        return nullptr;
    declaration->key = key;
    if (!m_VertexDeclarations.push_back(declaration))
    {
        MOXEL_DELETE(declaration, kMemGfxDevice);
        return nullptr;
    }
    return declaration;
}

std::uint32_t GfxDevice::GetDefaultVertexChannels() const
{
    return GetGraphicsCaps()->defaultVertexChannelMask;
}

void GfxDevice::AddDefaultVertexStreams(MeshBuffers& buffers, std::uint32_t vertexCount, std::uint32_t wantedChannels,
                                        std::uint32_t presentChannels)
{
    const std::uint32_t missing = wantedChannels & GetDefaultVertexChannels() & ~presentChannels;
    bool appended[2] = {false, false};
    for (int channel = 0; channel < 8; ++channel)
    {
        if ((missing & (1u << channel)) == 0)
            continue;
        // Normal (1) and tangent (7) read the normal-kind buffer, every other channel the other.
        const int kind = channel == 1 || channel == 7 ? kDefaultVertexBufferNormal : kDefaultVertexBufferPosition;
        if (appended[kind])
            continue;
        const DefaultVertexBuffer source = GetDefaultVertexBuffer(kind, vertexCount);
        if (source.buffer == nullptr || !buffers.AppendStream(VertexStreamSource{source.buffer, source.stride}))
            continue;
        appended[kind] = true;
    }
}
