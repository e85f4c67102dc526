// Buffers, vertex arrays and queries: the upload target and cached bindings over the scripted
// driver, and data, copies and attributes on llvmpipe.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/RealGLLayerFixture.h"

namespace
{
class GLBufferCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Driver.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        m_Driver.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        m_Driver.integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 90;
        int level = kGLContextLevelCore45;
        ASSERT_TRUE(m_Layer.Init(level, m_Caps));
        m_Layer.ApplyDefaultState(m_Context);
        m_Layer.TakeVertexInputDirty();
        m_Driver.StartRecording();
    }

    // The targets of the recorded glBindBuffer calls.
    std::vector<double> BoundTargets() const
    {
        std::vector<double> targets;
        for (const FakeGLCall& call : m_Driver.CallsOf("glBindBuffer"))
            targets.push_back(call.args[0]);
        return targets;
    }

    FakeGLDriver m_Driver;
    GraphicsCaps m_Caps;
    CallLayerGLES m_Layer;
    ContextRecordGLES m_Context;
};

TEST_F(GLBufferCacheTest, UploadsGoThroughTheUploadTargetOfTheGPU)
{
    struct Case
    {
        const char* what;
        bool mali;
        int copySupport;
        GLenum expected;
    };
    const Case cases[] = {
        {"copies, not Mali", false, 2, GL_COPY_WRITE_BUFFER},
        {"no copies, not Mali", false, 1, GL_ARRAY_BUFFER},
        {"Mali keeps the requested target", true, 2, GL_ELEMENT_ARRAY_BUFFER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Caps.gles.glIsMaliRenderer = c.mali;
        m_Caps.gles.glBufferCopySupport = c.copySupport;
        m_Layer.ApplyDefaultState(m_Context);
        m_Driver.StartRecording();
        m_Layer.BufferData(7, kGLBufferElementArray, 64, nullptr, GL_STATIC_DRAW);
        ASSERT_EQ(BoundTargets(), std::vector<double>{double(c.expected)}) << m_Driver.Describe();
        const std::vector<FakeGLCall> data = m_Driver.CallsOf("glBufferData");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].args[0], c.expected);
        EXPECT_EQ(m_Layer.GetBoundBuffer(kGLBufferElementArray), c.mali ? 7u : 0xFFFFFFFFu);
        EXPECT_EQ(m_Layer.GetBoundBuffer(kGLBufferArray), c.copySupport == 1 && !c.mali ? 7u : 0xFFFFFFFFu);
    }
}

TEST_F(GLBufferCacheTest, DeletingABufferUnbindsItWhereverItIsBound)
{
    m_Layer.BindElementArrayBuffer(5);
    m_Layer.BindUniformBuffer(3, 5);
    m_Layer.BindUniformBuffer(4, 6);
    EXPECT_TRUE(m_Layer.TakeVertexInputDirty());
    // The same element buffer again neither reaches GL nor marks the vertex input.
    m_Driver.StartRecording();
    m_Layer.BindElementArrayBuffer(5);
    EXPECT_TRUE(m_Driver.Calls().empty());
    EXPECT_FALSE(m_Layer.TakeVertexInputDirty());

    GLuint buffer = 5;
    m_Layer.DeleteBuffer(buffer);
    EXPECT_EQ(buffer, kInvalidGLName);
    EXPECT_EQ(BoundTargets(), std::vector<double>{double(GL_ELEMENT_ARRAY_BUFFER)});
    const std::vector<FakeGLCall> bases = m_Driver.CallsOf("glBindBufferBase");
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].args, (std::vector<double>{GL_UNIFORM_BUFFER, 3, 0}));
    EXPECT_EQ(m_Driver.CallsOf("glDeleteBuffers").size(), 1u);
    EXPECT_TRUE(m_Layer.TakeVertexInputDirty());
    EXPECT_EQ(m_Layer.GetBoundIndexedBuffer(kGLBufferUniform, 4), 6u);

    // Bound nowhere: only deleted. None: nothing at all.
    m_Driver.StartRecording();
    GLuint other = 9;
    m_Layer.DeleteBuffer(other);
    EXPECT_EQ(m_Driver.Calls().size(), 1u) << m_Driver.Describe();
    m_Layer.DeleteBuffer(other);
    GLuint none = 0;
    m_Layer.DeleteBuffer(none);
    EXPECT_EQ(m_Driver.Calls().size(), 1u) << m_Driver.Describe();
    // Binding points past the cached set are refused.
    m_Layer.BindUniformBuffer(64, 2);
    m_Layer.BindStorageBuffer(24, 2);
    EXPECT_EQ(m_Driver.Calls().size(), 1u) << m_Driver.Describe();
}

TEST_F(GLBufferCacheTest, AttributeSetUpsReachGLOnlyWhenTheyChange)
{
    m_Layer.SetVertexAttrib(2, 11, 0, 3, 24, 0);
    m_Layer.SetVertexAttrib(2, 11, 0, 3, 24, 0);
    EXPECT_EQ(m_Driver.CallsOf("glEnableVertexAttribArray").size(), 1u);
    EXPECT_EQ(m_Driver.CallsOf("glVertexAttribPointer").size(), 1u);
    m_Layer.SetVertexAttrib(2, 11, 0, 3, 24, 12);
    EXPECT_EQ(m_Driver.CallsOf("glEnableVertexAttribArray").size(), 1u);
    const std::vector<FakeGLCall> pointers = m_Driver.CallsOf("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[1].args, (std::vector<double>{2, 3, GL_FLOAT, GL_FALSE, 24, 12}));
    m_Layer.DisableVertexAttrib(2);
    m_Layer.DisableVertexAttrib(2);
    m_Layer.DisableVertexAttrib(3);
    EXPECT_EQ(m_Driver.CallsOf("glDisableVertexAttribArray").size(), 1u);
    m_Layer.SetVertexAttrib(15, 11, 0, 3, 24, 0);
    EXPECT_EQ(m_Driver.CallsOf("glEnableVertexAttribArray").size(), 1u);
}

TEST_F(GLBufferCacheTest, DeletedVertexArraysAndQueriesLeaveTheirHandlesEmpty)
{
    ContextBoundHandle vertexArray = m_Layer.GenVertexArray();
    m_Layer.BindVertexArray(vertexArray);
    const GLuint name = vertexArray.name;
    m_Layer.DeleteVertexArray(vertexArray);
    EXPECT_EQ(vertexArray, (ContextBoundHandle{0, ~std::uint64_t(0)}));
    // GL hands the name out again: a new array of that name must really be bound.
    m_Driver.StartRecording();
    m_Layer.BindVertexArray(m_Layer.MakeHandle(name));
    EXPECT_EQ(m_Driver.CallsOf("glBindVertexArray").size(), 1u);

    ContextBoundHandle query = m_Layer.GenQuery();
    EXPECT_NE(query.name, 0u);
    m_Layer.DeleteQuery(query);
    EXPECT_EQ(query, (ContextBoundHandle{0xFFFFFFFFu, 0xDEADDEADDEADDEADull}));
}

using GLBufferTest = RealGLLayerTest<false>;

// Reads a buffer back through a mapping.
std::vector<std::uint8_t> BufferBytes(CallLayerGLES& layer, GLuint buffer, int size)
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    const void* mapped = layer.MapBufferRange(buffer, kGLBufferArray, 0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return {};
    std::memcpy(bytes.data(), mapped, bytes.size());
    layer.UnmapBuffer(buffer, kGLBufferArray);
    return bytes;
}

TEST_F(GLBufferTest, DataSubDataClearsAndCopiesLandInTheBuffers)
{
    std::vector<std::uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i + 1);
    GLuint source = m_Layer.CreateBuffer(kGLBufferArray, 64, data.data(), GL_STATIC_DRAW);
    GLuint destination = m_Layer.CreateBuffer(kGLBufferArray, 64, nullptr, GL_STATIC_DRAW);
    m_Layer.ClearBuffer(destination, kGLBufferArray, 0, 64);
    const std::uint8_t patch[4] = {0xA0, 0xA1, 0xA2, 0xA3};
    m_Layer.BufferSubData(source, kGLBufferArray, 8, 4, patch);
    m_Layer.CopyBufferSubData(source, destination, 4, 16, 12);
    std::vector<std::uint8_t> expected(64, 0);
    for (int i = 0; i < 12; ++i)
        expected[16 + i] = static_cast<std::uint8_t>(i + 4 >= 8 && i + 4 < 12 ? 0xA0 + (i + 4 - 8) : i + 5);
    EXPECT_EQ(BufferBytes(m_Layer, destination, 64), expected);
    // The vertex-array bindings were left alone.
    EXPECT_EQ(m_Layer.GetInteger(GL_ARRAY_BUFFER_BINDING), 0);
    m_Layer.DeleteBuffer(source);
    m_Layer.DeleteBuffer(destination);
}

TEST_F(GLBufferTest, AttributesFedFromABufferDrawWhereTheyPoint)
{
    GLuint program = LinkProgram("#version 410\nlayout(location = 3) in vec2 position;\n"
                                 "layout(location = 5) in vec4 colour;\nout vec4 v;\n"
                                 "void main() { v = colour; gl_Position = vec4(position, 0.0, 1.0); }\n",
                                 "#version 410\nin vec4 v;\nout vec4 c;\nvoid main() { c = v; }\n");
    ASSERT_NE(program, kInvalidGLName);
    // A triangle over the left half: positions as floats, colours as normalised bytes.
    struct Vertex
    {
        float x, y;
        std::uint8_t rgba[4];
    };
    const Vertex vertices[3] = {
        {-1, -1, {255, 0, 0, 255}}, {0, -1, {255, 0, 0, 255}}, {-1, 3, {255, 0, 0, 255}}};
    GLuint buffer = m_Layer.CreateBuffer(kGLBufferArray, sizeof(vertices), vertices, GL_STATIC_DRAW);
    GLuint renderbuffer = 0;
    ContextBoundHandle target = MakeColorTarget(8, 8, renderbuffer);
    m_Layer.Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf{0, 0, 1, 1}, false, 1.0f, 0);
    m_Layer.SetCullMode(0);
    m_Layer.Disable(kGLCapDepthTest);
    m_Layer.UseProgram(program, false);
    // Component formats 0 (float) and 2 (normalised unsigned bytes).
    m_Layer.SetVertexAttrib(3, buffer, 0, 2, sizeof(Vertex), 0);
    m_Layer.SetVertexAttrib(5, buffer, 2, 4, sizeof(Vertex), 8);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    const std::vector<std::uint8_t> pixels = ReadPixels(8, 8);
    for (int y = 0; y < 8; ++y)
    {
        EXPECT_EQ(pixels[(y * 8 + 1) * 4 + 0], 255) << y;
        EXPECT_EQ(pixels[(y * 8 + 1) * 4 + 2], 0) << y;
        EXPECT_EQ(pixels[(y * 8 + 6) * 4 + 0], 0) << y;
        EXPECT_EQ(pixels[(y * 8 + 6) * 4 + 2], 255) << y;
    }
    m_Layer.DisableVertexAttrib(3);
    m_Layer.DisableVertexAttrib(5);
    m_Layer.DeleteBuffer(buffer);
    m_Layer.DeleteProgram(program);
    m_Layer.DeleteFramebuffer(target, m_Context.defaultFramebuffer);
    m_Layer.DeleteRenderbuffer(renderbuffer);
}
} // namespace
