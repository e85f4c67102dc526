// Interned vertex formats and their declaration caches: ids in order of first request, texture
// coordinates aliasing a lower set, default-value streams numbered after the layouts' streams in
// the order the device appends them, one cache entry per key and device, and one declaration for
// eight threads asking at once.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// A device whose declarations may be asked for from several threads.
class DeclarationDevice : public NullGfxDevice
{
public:
    ~DeclarationDevice() override { ReleaseDefaultVertexBuffers(); }
    std::uint32_t GetDefaultVertexChannels() const override { return defaultChannels; }
    VertexDeclaration* GetVertexDeclaration(const VertexDeclarationKey& key) override
    {
        Mutex::AutoLock lock(m_Mutex);
        ++requests;
        return NullGfxDevice::GetVertexDeclaration(key);
    }

    std::uint32_t defaultChannels = 0;
    int requests = 0;

private:
    Mutex m_Mutex;
};

struct DeviceScope
{
    explicit DeviceScope(GfxDevice& device) { SetCurrentThreadGfxDevice(&device); }
    ~DeviceScope() { SetCurrentThreadGfxDevice(nullptr); }
};

constexpr VertexChannelLayout kPositionUv0[8] = {
    {0, 0, kChannelFormatFloat, 3}, {}, {}, {0, 12, kChannelFormatFloat, 2}, {}, {}, {}, {}};
// Positions and normals in stream 0, texture coordinates in stream 1, no normal.
constexpr VertexChannelLayout kTwoStreamsNoNormal[8] = {
    {0, 0, kChannelFormatFloat, 3}, {}, {0, 12, kChannelFormatColor, 4}, {1, 0, kChannelFormatFloat, 2},
    {}, {}, {}, {}};
constexpr VertexChannelLayout kPositionOnly[8] = {{0, 0, kChannelFormatFloat, 3}, {}, {}, {}, {}, {}, {}, {}};

bool SameLayout(const VertexChannelLayout& a, const VertexChannelLayout& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}
} // namespace

TEST(VertexFormatDeclarations, InterningGivesOneFormatPerLayoutWithIdsInOrder)
{
    VertexFormatManager manager;
    const VertexFormat* a = manager.GetVertexFormat(kPositionUv0);
    const VertexFormat* b = manager.GetVertexFormat(kPositionOnly);
    VertexChannelLayout copy[8];
    std::copy(std::begin(kPositionUv0), std::end(kPositionUv0), copy);
    EXPECT_EQ(manager.GetVertexFormat(copy), a);
    EXPECT_EQ(a->GetID(), 1);
    EXPECT_EQ(b->GetID(), 2);
    EXPECT_EQ(a->GetChannelMask(), 0x09u);
    EXPECT_EQ(manager.GetVertexFormat(kTwoStreamsNoNormal)->GetStreamCount(), 2);
    const VertexChannelLayout none[8] = {};
    EXPECT_EQ(manager.GetVertexFormat(none)->GetStreamCount(), 1);
    EXPECT_EQ(manager.GetFormatCount(), 4u);
}

TEST(VertexFormatDeclarations, MissingChannelsAliasOrBindToDefaultStreams)
{
    DeclarationDevice device;
    DeviceScope scope(device);
    const VertexFormat uv(kPositionUv0, 1);
    const VertexFormat twoStreams(kTwoStreamsNoNormal, 2);
    const VertexFormat position(kPositionOnly, 3);

    // Texture coordinates 1 and 2 read set 0; nothing else is fed without device defaults.
    VertexDeclaration* aliased = uv.GetVertexDeclaration(0x38 | 0x02, nullptr, 0);
    ASSERT_NE(aliased, nullptr);
    EXPECT_EQ(aliased->key.wantedChannels, 0x38u) << "a normal neither the format nor the device has is dropped";
    for (int channel : {kShaderChannelTexCoord1, kShaderChannelTexCoord2})
        EXPECT_TRUE(SameLayout(aliased->key.channels[channel], kPositionUv0[kShaderChannelTexCoord0])) << channel;
    EXPECT_EQ(aliased->key.channels[kShaderChannelNormal].dimension, 0);

    device.defaultChannels = kShaderChannelsAll;
    struct Case
    {
        const char* name;
        const VertexFormat* format;
        std::uint32_t wanted;
        std::uint8_t floatDefaults;
        int channel;
        VertexChannelLayout expected;
    };
    const Case cases[] = {
        {"normal after two streams", &twoStreams, 0x03, 0, kShaderChannelNormal, {2, 0, kChannelFormatColor, 4}},
        {"float normal after two streams", &twoStreams, 0x03, 1, kShaderChannelNormal, {2, 0, kChannelFormatFloat, 3}},
        {"float tangent", &twoStreams, 0x81, 1, kShaderChannelTangent, {2, 12, kChannelFormatFloat, 4}},
        {"colour first in channel order", &position, 0x85, 0, kShaderChannelColor, {1, 0, kChannelFormatColor, 4}},
        {"tangent after colour", &position, 0x85, 0, kShaderChannelTangent, {2, 4, kChannelFormatColor, 4}},
        {"missing texture coordinates read zero", &position, 0x09, 0, kShaderChannelTexCoord0,
         {1, 4, kChannelFormatColor, 4}},
        {"position present", &position, 0x85, 0, kShaderChannelVertex, {0, 0, kChannelFormatFloat, 3}},
    };
    for (const Case& c : cases)
    {
        VertexDeclaration* declaration = c.format->GetVertexDeclaration(c.wanted, nullptr, c.floatDefaults);
        ASSERT_NE(declaration, nullptr) << c.name;
        EXPECT_TRUE(SameLayout(declaration->key.channels[c.channel], c.expected)) << c.name;
    }

    // The streams the draw gets match the numbering: the device appends colour's kind first.
    MeshBuffers buffers = {};
    buffers.vertexStreamCount = 1;
    device.AddDefaultVertexStreams(buffers, 4, 0x85, 0x01);
    ASSERT_EQ(buffers.vertexStreamCount, 3);
    EXPECT_EQ(buffers.vertexStreams[1].buffer, device.GetDefaultVertexBuffer(kDefaultVertexBufferPosition, 4).buffer);
    EXPECT_EQ(buffers.vertexStreams[2].buffer, device.GetDefaultVertexBuffer(kDefaultVertexBufferNormal, 4).buffer);
}

TEST(VertexFormatDeclarations, ExtraLayoutsFollowAndDefaultsNeverPassTheFourthStream)
{
    DeclarationDevice device;
    device.defaultChannels = kShaderChannelsAll;
    DeviceScope scope(device);
    const VertexChannelLayout threeStreams[8] = {{0, 0, kChannelFormatFloat, 3}, {1, 0, kChannelFormatFloat, 3}, {},
                                                 {2, 0, kChannelFormatFloat, 2}, {}, {}, {}, {}};
    const VertexChannelLayout colors[8] = {{}, {}, {0, 0, kChannelFormatColor, 4}, {}, {}, {}, {}, {}};
    const VertexFormat mesh(threeStreams, 1);
    const VertexFormat extra(colors, 2);
    VertexDeclaration* declaration = mesh.GetVertexDeclaration(0x87, &extra, 0);
    ASSERT_NE(declaration, nullptr);
    EXPECT_TRUE(SameLayout(declaration->key.channels[kShaderChannelColor], {3, 0, kChannelFormatColor, 4}));
    EXPECT_EQ(declaration->key.channels[kShaderChannelTangent].dimension, 0) << "a fifth stream cannot be fed";
}

TEST(VertexFormatDeclarations, OneCacheEntryPerKeyAndDevice)
{
    const VertexFormat uv(kPositionUv0, 1);
    const VertexFormat extra(kPositionOnly, 7);
    DeclarationDevice first;
    {
        DeviceScope scope(first);
        VertexDeclaration* a = uv.GetVertexDeclaration(0x09, nullptr, 0);
        EXPECT_EQ(uv.GetVertexDeclaration(0x09, nullptr, 0), a);
        EXPECT_EQ(first.requests, 1) << "the second lookup is a cache hit";
        uv.GetVertexDeclaration(0x09, nullptr, 1);
        uv.GetVertexDeclaration(0x09, &extra, 0);
        // Bits outside the format, the device defaults and the texture coordinates do not count.
        EXPECT_EQ(uv.GetVertexDeclaration(0x09 | 0x80, nullptr, 0), a);
        EXPECT_EQ(uv.GetCachedDeclarationCount(), 3u);
    }
    {
        DeclarationDevice second;
        DeviceScope scope(second);
        VertexDeclaration* b = uv.GetVertexDeclaration(0x09, nullptr, 0);
        EXPECT_EQ(second.requests, 1) << "another device never gets the first one's declaration";
        EXPECT_NE(b, nullptr);
    }
    uv.GetVertexDeclaration(0x09, nullptr, 0); // no device: nothing
    const_cast<VertexFormat&>(uv).ClearDeclarationCache();
    EXPECT_EQ(uv.GetCachedDeclarationCount(), 0u);
}

TEST(VertexFormatDeclarations, EightThreadsAskingForOneDeclarationGetOne)
{
    DeclarationDevice device;
    const VertexFormat format(kTwoStreamsNoNormal, 1);
    constexpr int kThreads = 8;
    std::vector<VertexDeclaration*> results(kThreads * 100, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            SetCurrentThreadGfxDevice(&device);
            for (int i = 0; i < 100; ++i)
                results[t * 100 + i] = format.GetVertexDeclaration(0x0D, nullptr, 0);
            SetCurrentThreadGfxDevice(nullptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(results[0], nullptr);
    for (VertexDeclaration* result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(format.GetCachedDeclarationCount(), 1u);
}
