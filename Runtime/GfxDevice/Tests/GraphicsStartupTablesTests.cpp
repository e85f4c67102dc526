// The tables the graphics devices fill before the entry point: the OpenGL attribute names with the
// locations a program's source gets, and the null device's default render states.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESAttributeNames.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct Binding
{
    std::string name;
    int location;
    int channel;
    bool operator==(const Binding& o) const
    {
        return name == o.name && location == o.location && channel == o.channel;
    }
};

std::vector<Binding> Bindings(const dynamic_array<GLSLAttributeBinding>& bindings)
{
    std::vector<Binding> out;
    for (const GLSLAttributeBinding& b : bindings)
        out.push_back({b.name, b.location, b.channel});
    return out;
}

TEST(GLESAttributeNames, TheTableInItsOrder)
{
    const std::vector<std::pair<std::string, int>> expected = {
        {"_glesVertex", 0},         {"in_POSITION0", 0},        {"_glesInternalTessPos", 0},
        {"in_INTERNALTESSPOS0", 0}, {"_glesNormal", 1},         {"in_NORMAL0", 1},
        {"_glesColor", 2},          {"in_COLOR0", 2},           {"_glesMultiTexCoord0", 3},
        {"in_TEXCOORD0", 3},        {"_glesMultiTexCoord1", 4}, {"in_TEXCOORD1", 4},
        {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5},        {"_glesMultiTexCoord3", 6},
        {"in_TEXCOORD3", 6},        {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
    };
    ASSERT_EQ(expected.size(), static_cast<size_t>(kGLESAttributeNameCount));
    for (int i = 0; i < kGLESAttributeNameCount; ++i)
    {
        EXPECT_EQ(kGLESAttributeNameTable[i].name, expected[i].first) << i;
        EXPECT_EQ(kGLESAttributeNameTable[i].channel, expected[i].second) << i;
    }
}

TEST(GLESAttributeNames, SourcesGetLocationsInTableOrderAndTheirChannelMask)
{
    struct Case
    {
        const char* source;
        std::vector<Binding> bindings;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {"in vec4 in_TEXCOORD0; in vec4 in_POSITION0; void main() {}",
         {{"in_POSITION0", 0, 0}, {"in_TEXCOORD0", 1, 3}},
         0x9},
        {"attribute vec4 _glesVertex; in vec4 in_POSITION0;",
         {{"_glesVertex", 0, 0}, {"in_POSITION0", 1, 0}},
         0x1},
        {"in vec4 in_TANGENT0; in vec3 in_NORMAL0; in vec4 in_COLOR0;",
         {{"in_NORMAL0", 0, 1}, {"in_COLOR0", 1, 2}, {"in_TANGENT0", 2, 7}},
         0x86},
        {"void main() { gl_Position = vec4(0.0); }", {}, 0},
    };
    for (const Case& c : cases)
    {
        dynamic_array<GLSLAttributeBinding> bindings(kMemTempAlloc);
        std::uint32_t mask = 0xFFFF;
        EXPECT_TRUE(AssignGLSLAttributeLocations(c.source, 16, bindings, mask)) << c.source;
        EXPECT_EQ(Bindings(bindings), c.bindings) << c.source;
        EXPECT_EQ(mask, c.mask) << c.source;
    }
}

TEST(GLESAttributeNames, MoreNamesThanAttributesIsRefused)
{
    const char* source = "in_POSITION0 in_NORMAL0 in_COLOR0 in_TEXCOORD0";
    dynamic_array<GLSLAttributeBinding> bindings(kMemTempAlloc);
    std::uint32_t mask = 0;
    EXPECT_TRUE(AssignGLSLAttributeLocations(source, 4, bindings, mask));
    LogCapture log;
    EXPECT_FALSE(AssignGLSLAttributeLocations(source, 3, bindings, mask));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Shader uses too many vertex attributes for this platform (max is 3)");
    EXPECT_EQ(bindings.size(), 3u);
}

TEST(NullGfxDeviceStates, EveryRequestGetsTheOneDefaultObjectOfItsKind)
{
    NullGfxDevice device;
    GfxBlendState blend = {};
    blend.renderTargets[2].srcBlend = 5;
    GfxDepthState depth = {0, 7};
    GfxStencilState stencil = {1, 3, 4, {1, 2, 3, 4}, {5, 6, 7, 0}};
    GfxRasterState raster = {0, 100, 2.0f};

    const DeviceBlendState* b = device.CreateBlendState(blend);
    EXPECT_EQ(b, device.CreateBlendState(GfxBlendState{}));
    for (const GfxBlendTargetState& target : b->sourceState.renderTargets)
    {
        const std::vector<int> bytes = {target.writeMask,     target.srcBlend,      target.dstBlend,
                                        target.srcBlendAlpha, target.dstBlendAlpha, target.blendOp,
                                        target.blendOpAlpha,  target.spare};
        EXPECT_EQ(bytes, (std::vector<int>{15, 1, 0, 1, 0, 0, 0, 0}));
    }
    EXPECT_EQ(b->sourceState.flags, 0u);

    const DeviceDepthState* d = device.CreateDepthState(depth);
    EXPECT_EQ(d, device.CreateDepthState(GfxDepthState{}));
    EXPECT_EQ(d->sourceState.depthWrite, 1);
    EXPECT_EQ(d->sourceState.depthFunc, 2);

    const DeviceStencilState* s = device.CreateStencilState(stencil);
    EXPECT_EQ(s, device.CreateStencilState(GfxStencilState{}));
    EXPECT_EQ(s->sourceState.enabled, 0);
    EXPECT_EQ(s->sourceState.readMask, 255);
    EXPECT_EQ(s->sourceState.writeMask, 255);
    for (const GfxStencilFaceState& face : {s->sourceState.front, s->sourceState.back})
    {
        EXPECT_EQ(face.func, 8);
        EXPECT_EQ(face.passOp + face.failOp + face.depthFailOp, 0);
    }

    const DeviceRasterState* r = device.CreateRasterState(raster);
    EXPECT_EQ(r, device.CreateRasterState(GfxRasterState{}));
    EXPECT_EQ(r->sourceState.cullMode, 2);
    EXPECT_EQ(r->sourceState.depthBias, 0);
    EXPECT_EQ(r->sourceState.slopeScaledDepthBias, 0.0f);
}

// A device without state objects of its own: one object per distinct descriptor, byte for byte.
TEST(DeviceStateCache, EqualDescriptorsShareOneObjectAndAnyDifferenceMakesAnother)
{
    DeviceStateCache cache;
    GfxDepthState a = {1, 4};
    GfxDepthState b = {1, 4};
    GfxDepthState c = {0, 4};
    EXPECT_EQ(cache.Get(a), cache.Get(b));
    EXPECT_NE(cache.Get(a), cache.Get(c));
    EXPECT_EQ(cache.Get(c)->sourceState.depthWrite, 0);
    GfxBlendState first = {}, second = {};
    second.renderTargets[7].spare = 1;
    EXPECT_NE(cache.Get(first), cache.Get(second));
    EXPECT_EQ(cache.Get(first), cache.Get(GfxBlendState{}));
}
} // namespace
