#include "Runtime/Graphics/Mesh/VertexFormat.h"

#include <algorithm>
#include <immintrin.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace
{
constexpr std::uint32_t kWriterHolds = 0xFFFFFFF1u;

bool IsNormalOrTangent(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent;
}

// Where a channel reads its default in its default-value stream: offsets into the 8-byte streams
// (0xFFFFFFFF then 0; packed normal then packed tangent) or the 28-byte float stream.
VertexChannelLayout DefaultBinding(int channel, bool floatDefaults, std::uint8_t stream)
{
    if (channel == kShaderChannelColor)
        return {stream, 0, kChannelFormatColor, 4};
    if (channel == kShaderChannelNormal)
        return floatDefaults ? VertexChannelLayout{stream, 0, kChannelFormatFloat, 3}
                             : VertexChannelLayout{stream, 0, kChannelFormatColor, 4};
    if (channel == kShaderChannelTangent)
        return floatDefaults ? VertexChannelLayout{stream, 12, kChannelFormatFloat, 4}
                             : VertexChannelLayout{stream, 4, kChannelFormatColor, 4};
    return {stream, 4, kChannelFormatColor, 4};
}
} // namespace

VertexFormat::VertexFormat(const VertexChannelLayout (&channels)[8], int id, bool useRealDevice)
    : m_ID(id), m_Declarations(kMemVertexData), m_UseRealDevice(useRealDevice)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        m_Channels[channel] = channels[channel];
        if (channels[channel].dimension == 0)
            continue;
        m_ChannelMask |= 1u << channel;
        m_StreamCount = std::max(m_StreamCount, channels[channel].stream + 1);
    }
}

std::uint32_t VertexFormat::ReduceWanted(GfxDevice& device, std::uint32_t wanted,
                                        const VertexFormat* extraLayout) const
{
    const std::uint32_t extraMask = extraLayout != nullptr ? extraLayout->GetChannelMask() : 0;
    return wanted & (m_ChannelMask | extraMask | device.GetDefaultVertexChannels() | kShaderChannelsTexCoords);
}

GfxDevice* VertexFormat::GetDevice() const
{
    return m_UseRealDevice ? GetRealGfxDevice() : GetCurrentGfxDevice();
}

void VertexFormat::LockForReading() const
{
    std::uint32_t expected = 0;
    while (!m_Lock.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire,
                                         std::memory_order_relaxed))
    {
        if (expected == kWriterHolds)
        {
            _mm_pause();
            expected = 0;
        }
    }
}

void VertexFormat::LockForWriting() const
{
    std::uint32_t expected = 0;
    while (!m_Lock.compare_exchange_weak(expected, kWriterHolds, std::memory_order_acquire,
                                         std::memory_order_relaxed))
    {
        _mm_pause();
        expected = 0;
    }
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(std::uint32_t wantedChannels, const VertexFormat* extraLayout,
                                                      std::uint8_t floatDefaults) const
{
    GfxDevice* device = GetDevice();
    if (device == nullptr)
        return nullptr;
    const std::uint32_t wanted = ReduceWanted(*device, wantedChannels, extraLayout);
    const std::uint64_t key = wanted | (static_cast<std::uint64_t>(floatDefaults) << 24) |
                              (extraLayout != nullptr ? static_cast<std::uint64_t>(extraLayout->GetID()) << 32 : 0);
    const std::uint64_t serial = device->GetDeviceSerial();
    auto less = [](const CachedDeclaration& entry, const CachedDeclaration& value) {
        return entry.deviceSerial != value.deviceSerial ? entry.deviceSerial < value.deviceSerial
                                                        : entry.key < value.key;
    };
    const CachedDeclaration probe = {serial, key, nullptr};

    LockForReading();
    const CachedDeclaration* found = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), probe, less);
    VertexDeclaration* cached = nullptr;
    if (found != m_Declarations.end() && found->deviceSerial == serial && found->key == key)
        cached = found->declaration;
    m_Lock.fetch_sub(1, std::memory_order_release);
    if (cached != nullptr)
        return cached;

    VertexDeclaration* made = MakeDeclaration(*device, wanted, extraLayout, floatDefaults);
    if (made == nullptr)
        return nullptr;
    LockForWriting();
    CachedDeclaration* position = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), probe, less);
    if (position == m_Declarations.end() || position->deviceSerial != serial || position->key != key)
        m_Declarations.insert(position, CachedDeclaration{serial, key, made});
    m_Lock.store(0, std::memory_order_release);
    return made;
}

VertexDeclaration* VertexFormat::CreateVertexDeclaration(std::uint32_t wantedChannels,
                                                         const VertexFormat* extraLayout,
                                                         std::uint8_t floatDefaults) const
{
    GfxDevice* device = GetDevice();
    if (device == nullptr)
        return nullptr;
    return MakeDeclaration(*device, ReduceWanted(*device, wantedChannels, extraLayout), extraLayout, floatDefaults);
}

VertexDeclaration* VertexFormat::MakeDeclaration(GfxDevice& device, std::uint32_t wanted,
                                                 const VertexFormat* extraLayout, std::uint8_t floatDefaults) const
{
    VertexDeclarationKey key = {};
    key.wantedChannels = wanted;
    key.flags = floatDefaults;
    VertexChannelLayout extra[8] = {};
    int nextStream = m_StreamCount;
    std::uint32_t extraMask = 0;
    if (extraLayout != nullptr)
    {
        extraMask = extraLayout->GetChannelMask();
        for (int i = 0; i < kShaderChannelCount; ++i)
        {
            extra[i] = extraLayout->GetChannel(i);
            if (extra[i].dimension != 0)
                extra[i].stream = static_cast<std::uint8_t>(extra[i].stream + m_StreamCount);
        }
        nextStream += extraLayout->GetStreamCount();
    }

    // Default-value streams follow the layouts' streams, one per kind in the order the device
    // appends them (GfxDevice::AddDefaultVertexStreams): channel order over every wanted channel
    // the layouts lack, aliased texture coordinates included.
    const std::uint32_t missing = wanted & device.GetDefaultVertexChannels() & ~(m_ChannelMask | extraMask);
    int slotStream[kDefaultVertexBufferKindCount] = {-1, -1, -1};
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if ((missing & (1u << i)) == 0)
            continue;
        const int kind = IsNormalOrTangent(i) ? (floatDefaults != 0 ? kDefaultVertexBufferFloatNormal
                                                                    : kDefaultVertexBufferNormal)
                                              : kDefaultVertexBufferPosition;
        if (slotStream[kind] < 0)
            slotStream[kind] = nextStream++;
    }

    const VertexChannelLayout* lastTexCoord = nullptr;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= wanted; ++i)
    {
        const std::uint32_t bit = 1u << i;
        // The mesh's own channel first; the extra layout fills what the mesh lacks.
        const VertexChannelLayout* candidate = (m_ChannelMask & bit) != 0 ? &m_Channels[i] : &extra[i];
        const bool present = candidate->dimension != 0;
        const bool texCoord = (bit & kShaderChannelsTexCoords) != 0;
        if (texCoord && present)
            lastTexCoord = candidate;
        if ((wanted & bit) == 0)
            continue;
        if (present)
            key.channels[i] = *candidate;
        else if (texCoord && lastTexCoord != nullptr)
            key.channels[i] = *lastTexCoord;
        else if ((missing & bit) != 0)
        {
            const int kind = IsNormalOrTangent(i) ? (floatDefaults != 0 ? kDefaultVertexBufferFloatNormal
                                                                        : kDefaultVertexBufferNormal)
                                                  : kDefaultVertexBufferPosition;
            // A draw has four stream slots: a default that would need a fifth is not fed.
            if (slotStream[kind] < kMaxVertexStreamSources)
                key.channels[i] =
                    DefaultBinding(i, floatDefaults != 0, static_cast<std::uint8_t>(slotStream[kind]));
        }
    }
    return device.GetVertexDeclaration(key);
}

void VertexFormat::ClearDeclarationCache()
{
    LockForWriting();
    m_Declarations.clear();
    m_Lock.store(0, std::memory_order_release);
}

size_t VertexFormat::GetCachedDeclarationCount() const
{
    LockForReading();
    const size_t count = m_Declarations.size();
    m_Lock.fetch_sub(1, std::memory_order_release);
    return count;
}

namespace
{
StaticVertexFormat s_NormalsOnly;
[[maybe_unused]] const bool s_NormalsOnlyListed = RegisterStaticVertexFormat(&s_NormalsOnly, 1u << kShaderChannelNormal);
} // namespace

const VertexFormat* GetNormalsOnlyVertexFormat()
{
    return s_NormalsOnly.format;
}
