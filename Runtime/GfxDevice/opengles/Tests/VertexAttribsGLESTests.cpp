// Vertex attributes bound from vertex declarations on llvmpipe: locations follow the channels of the
// mask, GL's own attribute state is read back, and the pointer calls are recorded on their way to
// the driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/GfxDevice/opengles/VertexAttribsGLES.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct PointerCall
{
    GLuint index;
    GLint size;
    GLenum type;
    bool integer;
    GLsizei stride;
    std::uintptr_t offset;
};

// Records the attribute pointer calls and passes them on.
struct PointerRecorder
{
    static inline std::vector<PointerCall> calls;
    static inline PFNGLVERTEXATTRIBPOINTERPROC next = nullptr;
    static inline PFNGLVERTEXATTRIBIPOINTERPROC nextInteger = nullptr;
    static void APIENTRY Pointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                 const void* pointer)
    {
        calls.push_back({index, size, type, false, stride, reinterpret_cast<std::uintptr_t>(pointer)});
        next(index, size, type, normalized, stride, pointer);
    }
    static void APIENTRY IntegerPointer(GLuint index, GLint size, GLenum type, GLsizei stride,
                                        const void* pointer)
    {
        calls.push_back({index, size, type, true, stride, reinterpret_cast<std::uintptr_t>(pointer)});
        nextInteger(index, size, type, stride, pointer);
    }
    static void Install(GLEntryPointTable& gl)
    {
        calls.clear();
        next = gl.glVertexAttribPointer;
        nextInteger = gl.glVertexAttribIPointer;
        gl.glVertexAttribPointer = &Pointer;
        gl.glVertexAttribIPointer = &IntegerPointer;
    }
};

// A declaration of the channels given as {channel, stream, offset, format, dimension}.
struct ChannelEntry
{
    int channel;
    std::uint8_t stream;
    std::uint8_t offset;
    std::uint8_t format;
    std::uint8_t dimension;
};

VertexDeclaration MakeDeclaration(std::initializer_list<ChannelEntry> entries)
{
    VertexDeclaration declaration = {};
    for (const ChannelEntry& entry : entries)
        declaration.key.channels[entry.channel] = {entry.stream, entry.offset, entry.format, entry.dimension};
    return declaration;
}

class VertexAttribsGLESTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<std::uint8_t> zeros(2048, 0);
        m_Buffer = m_Device->CreateBuffer(
            GfxBufferDesc{2048, kGfxBufferTargetVertex, kGfxBufferUsageStatic, 32}, zeros.data(), 0);
        ASSERT_NE(GetGLBufferName(m_Buffer), 0u);
        PointerRecorder::Install(m_Device->GetApi().gl);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->DeleteBuffer(m_Buffer);
        GLDeviceTest::TearDown();
    }

    GLint AttribState(GLuint index, GLenum name)
    {
        GLint value = -1;
        m_Device->GetApi().gl.glGetVertexAttribiv(index, name, &value);
        return value;
    }
    std::vector<GLuint> EnabledAttributes()
    {
        std::vector<GLuint> enabled;
        for (GLuint i = 0; i < 15; ++i)
            if (AttribState(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED) == GL_TRUE)
                enabled.push_back(i);
        return enabled;
    }

    GfxBuffer* m_Buffer = nullptr;
};

TEST_F(VertexAttribsGLESTest, LocationsFollowTheChannelsOfTheMask)
{
    const VertexDeclaration declaration =
        MakeDeclaration({{0, 0, 0, 0, 3}, {1, 0, 12, 0, 3}, {7, 0, 24, 0, 4}});
    const VertexStreamSource streams[] = {{m_Buffer, 40}};
    struct Case
    {
        std::uint32_t mask;
        std::vector<GLuint> enabled;
        std::vector<std::uintptr_t> offsets; // by location
    };
    const Case cases[] = {
        {0x83, {0, 1, 2}, {0, 12, 24}},
        {0x81, {0, 1}, {0, 24}},
        {0x01, {0}, {0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mask);
        SetVertexAttribs(*m_Device, test.mask, declaration, streams, 0, 1, 0);
        EXPECT_EQ(EnabledAttributes(), test.enabled);
        for (std::size_t location = 0; location < test.offsets.size(); ++location)
        {
            void* pointer = nullptr;
            auto getPointer = reinterpret_cast<PFNGLGETVERTEXATTRIBPOINTERVPROC>(
                SDL_GL_GetProcAddress("glGetVertexAttribPointerv"));
            getPointer(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), test.offsets[location]) << location;
            EXPECT_EQ(AttribState(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
                      static_cast<GLint>(GetGLBufferName(m_Buffer)));
            EXPECT_EQ(AttribState(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE), 40);
        }
    }
}

TEST_F(VertexAttribsGLESTest, AChannelWithoutDimensionKeepsItsLocationDisabled)
{
    const VertexDeclaration declaration =
        MakeDeclaration({{0, 0, 0, 0, 3}, {1, 0, 12, 0, 0}, {7, 0, 24, 0, 4}});
    const VertexStreamSource streams[] = {{m_Buffer, 40}};
    SetVertexAttribs(*m_Device, 0x83, declaration, streams, 0, 1, 0);
    EXPECT_EQ(EnabledAttributes(), (std::vector<GLuint>{0, 2}));
    ASSERT_EQ(PointerRecorder::calls.size(), 2u);
    EXPECT_EQ(PointerRecorder::calls[1].index, 2u);
    EXPECT_EQ(PointerRecorder::calls[1].offset, 24u);
}

TEST_F(VertexAttribsGLESTest, ChannelsPastTheAttributeLimitAreReportedAndSkipped)
{
    GraphicsCaps& caps = *GetGraphicsCaps();
    const int limit = caps.gles.glMaxVertexAttributes;
    caps.gles.glMaxVertexAttributes = 4;
    const VertexDeclaration declaration = MakeDeclaration({{0, 0, 0, 0, 3},
                                                           {1, 0, 12, 0, 3},
                                                           {2, 0, 24, 2, 4},
                                                           {3, 0, 28, 0, 2},
                                                           {4, 0, 28, 0, 2},
                                                           {5, 0, 28, 0, 2}});
    const VertexStreamSource streams[] = {{m_Buffer, 36}};
    LogCapture log;
    SetVertexAttribs(*m_Device, 0x3F, declaration, streams, 0, 1, 0);
    caps.gles.glMaxVertexAttributes = limit;
    std::vector<GLuint> locations;
    for (const PointerCall& call : PointerRecorder::calls)
        locations.push_back(call.index);
    EXPECT_EQ(locations, (std::vector<GLuint>{0, 1, 2, 3}));
    std::vector<std::string> warnings;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings.push_back(entry.message);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "OpenGL warning: Trying to bind too many vertex attributes (got 4 max is 4).\n",
                  "OpenGL warning: Trying to bind too many vertex attributes (got 5 max is 4).\n"}));
}

TEST_F(VertexAttribsGLESTest, TheStreamAfterTheLastReadsTheDefaultValues)
{
    // Channels in stream 1 of a draw with one stream: normal (kind 1) and colour (kind 0).
    const VertexDeclaration declaration =
        MakeDeclaration({{0, 0, 0, 0, 3}, {1, 1, 0, 2, 4}, {2, 1, 4, 2, 4}});
    const VertexStreamSource streams[] = {{m_Buffer, 12}};
    SetVertexAttribs(*m_Device, 0x07, declaration, streams, 0, 1, 3);
    const DefaultVertexBuffer packed = m_Device->GetDefaultVertexBuffer(kDefaultVertexBufferPosition, 3);
    const DefaultVertexBuffer normals = m_Device->GetDefaultVertexBuffer(kDefaultVertexBufferNormal, 3);
    ASSERT_NE(packed.buffer, nullptr);
    ASSERT_NE(normals.buffer, nullptr);
    EXPECT_EQ(EnabledAttributes(), (std::vector<GLuint>{0, 1, 2}));
    EXPECT_EQ(AttribState(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
              static_cast<GLint>(GetGLBufferName(normals.buffer)));
    EXPECT_EQ(AttribState(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
              static_cast<GLint>(GetGLBufferName(packed.buffer)));
    EXPECT_EQ(AttribState(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE), static_cast<GLint>(packed.stride));

    SetVertexAttribs(*m_Device, 0x07, declaration, streams, 0, 1, 0);
    EXPECT_EQ(EnabledAttributes(), (std::vector<GLuint>{0}))
        << "without a default vertex count nothing is bound";
}

TEST_F(VertexAttribsGLESTest, TheFirstVertexShiftsByWholeVerticesAndIntegerChannelsUseTheIntegerPointer)
{
    // Format 11 is 32-bit unsigned integers.
    const VertexDeclaration declaration = MakeDeclaration({{0, 0, 12, 0, 3}, {3, 0, 24, 11, 2}});
    const VertexStreamSource streams[] = {{m_Buffer, 32}};
    SetVertexAttribs(*m_Device, 0x09, declaration, streams, 10, 1, 0);
    ASSERT_EQ(PointerRecorder::calls.size(), 2u);
    EXPECT_EQ(PointerRecorder::calls[0].offset, 332u);
    EXPECT_FALSE(PointerRecorder::calls[0].integer);
    EXPECT_EQ(PointerRecorder::calls[1].offset, 344u);
    EXPECT_TRUE(PointerRecorder::calls[1].integer);
    EXPECT_EQ(PointerRecorder::calls[1].type, static_cast<GLenum>(GL_UNSIGNED_INT));
    EXPECT_EQ(AttribState(1, GL_VERTEX_ATTRIB_ARRAY_INTEGER), GL_TRUE);

    PointerRecorder::calls.clear();
    SetVertexAttribs(*m_Device, 0x09, declaration, streams, 10, 1, 0);
    EXPECT_TRUE(PointerRecorder::calls.empty()) << "the same binding again reaches GL no more";
}
} // namespace
