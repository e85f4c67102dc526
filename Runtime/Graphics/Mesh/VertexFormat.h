#pragma once
// VertexFormat: an interned channel layout of a mesh's device vertex streams (which channels, in
// which stream, at which offset, in which format), with a small id and a cache of the vertex
// declarations of the draws that read it. A draw may read the channels this layout lacks from a
// second layout whose streams follow this one's; texture coordinates the layouts lack read the last lower set
// they have, and channels the device feeds with defaults read its default-value streams, numbered
// after all of those. The declarations are made by the calling thread's device (or the real device
// behind a threaded client, for the device's own formats), which owns them.
//
// Any thread: lookups share a reader/writer spin lock, a miss makes its declaration outside the
// lock and inserts it under the writer. Entries are keyed with the device's serial, so a format
// never hands out a declaration of a device that is gone.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxBuffers.h"

class GfxDevice;

class VertexFormat
{
public:
    // The layout, indexed by ShaderChannel.
    explicit VertexFormat(const VertexChannelLayout (&channels)[8], int id = 1, bool useRealDevice = false);
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    int GetID() const { return m_ID; }
    std::uint32_t GetChannelMask() const { return m_ChannelMask; }
    // 1 + the largest stream of a present channel; 1 without channels.
    int GetStreamCount() const { return m_StreamCount; }
    const VertexChannelLayout& GetChannel(int channel) const { return m_Channels[channel]; }

    // The declaration for a draw of wantedChannels, reduced first to the channels this format and
    // extraLayout have, those the device feeds with defaults and the four texture coordinates.
    // floatDefaults 1 binds missing normals and tangents to the float default stream. Null without
    // a device.
    VertexDeclaration* GetVertexDeclaration(std::uint32_t wantedChannels, const VertexFormat* extraLayout,
                                            std::uint8_t floatDefaults) const;
    // The same without the cache.
    VertexDeclaration* CreateVertexDeclaration(std::uint32_t wantedChannels, const VertexFormat* extraLayout,
                                               std::uint8_t floatDefaults) const;
    // Forgets every cached declaration (they belong to their devices).
    void ClearDeclarationCache();
    size_t GetCachedDeclarationCount() const;

private:
    struct CachedDeclaration
    {
        std::uint64_t deviceSerial;
        std::uint64_t key;
        VertexDeclaration* declaration;
    };
    GfxDevice* GetDevice() const;
    // The wanted channels the layouts, the device's defaults or texture-coordinate aliasing can feed.
    std::uint32_t ReduceWanted(GfxDevice& device, std::uint32_t wanted, const VertexFormat* extraLayout) const;
    VertexDeclaration* MakeDeclaration(GfxDevice& device, std::uint32_t wanted, const VertexFormat* extraLayout,
                                       std::uint8_t floatDefaults) const;
    void LockForReading() const;
    void LockForWriting() const;

    int m_ID;
    std::uint32_t m_ChannelMask = 0;
    VertexChannelLayout m_Channels[8];
    mutable dynamic_array<CachedDeclaration> m_Declarations;
    mutable std::atomic<std::uint32_t> m_Lock{0};
    bool m_UseRealDevice;
    int m_StreamCount = 1;
};

// The shared format of the normal channel alone (three floats in stream 0), for draws that bind an
// extra stream of positions as normals. Null until the static vertex formats are resolved.
const VertexFormat* GetNormalsOnlyVertexFormat();
