// Default-value streams a draw gets for the channels its mesh lacks: one buffer kind for position,
// colour and texture coordinates, another for normal and tangent, each at most once, never past
// the fourth stream.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
class DefaultsDevice : public NullGfxDevice
{
public:
    std::uint32_t GetDefaultVertexChannels() const override { return channels; }
    // Refuses the packed normal buffer (its first word is 0x00FF0000) when asked to.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, std::uint32_t flags) override
    {
        if (!hasNormalKind && data != nullptr && *static_cast<const std::uint32_t*>(data) == 0x00FF0000u)
            return nullptr;
        return NullGfxDevice::CreateBuffer(desc, data, flags);
    }
    std::uint32_t channels = 0xFF;
    bool hasNormalKind = true;
};

TEST(DefaultVertexStreams, MissingChannelsGetOneStreamPerKindAfterTheMeshsStreams)
{
    GfxBuffer own;
    struct Case
    {
        const char* what;
        std::uint32_t deviceChannels;
        int ownStreams;
        std::uint32_t wanted, present;
        bool hasNormalKind;
        std::vector<int> kinds; // of the streams appended, in order
    };
    const Case cases[] = {
        {"nothing missing", 0xFF, 1, 0x03, 0x03, true, {}},
        {"colour and texture coordinates share one", 0xFF, 1, 0x0D, 0x01, true, {0}},
        {"normal and tangent share the other", 0xFF, 1, 0x83, 0x01, true, {1}},
        {"both kinds in channel order", 0xFF, 1, 0x86, 0x00, true, {1, 0}},
        {"only channels the device has defaults for", 0x02, 1, 0x86, 0x00, true, {1}},
        {"a kind the device cannot give is skipped", 0xFF, 1, 0x86, 0x00, false, {0}},
        {"three streams leave room for one", 0xFF, 3, 0x86, 0x00, true, {1}},
        {"four streams leave none", 0xFF, 4, 0x86, 0x00, true, {}},
    };
    for (const Case& c : cases)
    {
        // A fresh device: one that gave a buffer keeps it.
        DefaultsDevice device;
        device.channels = c.deviceChannels;
        device.hasNormalKind = c.hasNormalKind;
        MeshBuffers buffers = {};
        for (int i = 0; i < c.ownStreams; ++i)
            buffers.AppendStream(VertexStreamSource{&own, 12});
        device.AddDefaultVertexStreams(buffers, 10, c.wanted, c.present);
        ASSERT_EQ(buffers.vertexStreamCount, c.ownStreams + static_cast<int>(c.kinds.size())) << c.what;
        for (size_t i = 0; i < c.kinds.size(); ++i)
        {
            EXPECT_EQ(buffers.vertexStreams[c.ownStreams + i].buffer, device.GetDefaultVertexBuffer(c.kinds[i], 10).buffer)
                << c.what;
            EXPECT_EQ(buffers.vertexStreams[c.ownStreams + i].stride, 8u) << c.what;
        }
    }
}
} // namespace
