// The OpenGL device's dynamic geometry on llvmpipe, read back from a framebuffer: immediate-mode
// quads, chunks of both modes that keep their bytes while later chunks fill and retire buffers,
// expired chunks, draws refused while their buffer is mapped, default vertex values for channels
// a mesh lacks, and a recreated context that forgets every pooled buffer without a GL delete.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/MappedDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/opengles/Tests/GLColorDrawFixture.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Position (channel 0) and colour (channel 2), as chunks of the tests hold them.
struct Vertex
{
    float position[3];
    std::uint8_t color[4];
};

// Counts the GL buffers deleted.
struct DeleteBuffersCounter
{
    static inline PFNGLDELETEBUFFERSPROC next = nullptr;
    static inline int deleted = 0;
    static void APIENTRY DeleteBuffers(GLsizei count, const GLuint* buffers)
    {
        deleted += count;
        next(count, buffers);
    }
    static void Install(GLEntryPointTable& gl)
    {
        deleted = 0;
        next = gl.glDeleteBuffers;
        gl.glDeleteBuffers = &DeleteBuffers;
    }
};

class DynamicGeometryGLTest : public GLColorDrawTest
{
protected:
    // The centre of column strip i of 8 across the target.
    std::vector<std::uint8_t> StripPixel(int strip) { return Pixel(strip * kWidth / 8 + kWidth / 16, kHeight / 2); }

    // Takes a chunk for (at most) maxVertices and 6 indices, writes one rectangle over column strip
    // i of 8 in the colour and releases it.
    void WriteStrip(DynamicGeometryBuffer& buffer, DynamicGeometryChunk& chunk, int strip, const std::uint8_t (&color)[4],
                    std::uint32_t maxVertices = 4)
    {
        chunk = DynamicGeometryChunk();
        ASSERT_TRUE(buffer.GetChunk(sizeof(Vertex), maxVertices, 6, kPrimitiveTriangles, chunk));
        ASSERT_NE(chunk.vertices, nullptr);
        ASSERT_NE(chunk.indices, nullptr);
        const float left = -1.0f + strip * 0.25f;
        const float right = left + 0.25f;
        const Vertex corners[4] = {{{left, -1.0f, 0.0f}, {color[0], color[1], color[2], color[3]}},
                                   {{right, -1.0f, 0.0f}, {color[0], color[1], color[2], color[3]}},
                                   {{right, 1.0f, 0.0f}, {color[0], color[1], color[2], color[3]}},
                                   {{left, 1.0f, 0.0f}, {color[0], color[1], color[2], color[3]}}};
        std::memcpy(chunk.vertices, corners, sizeof(corners));
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(chunk.indices, indices, sizeof(indices));
        buffer.ReleaseChunk(chunk, 4, 6);
    }

    void Draw(DynamicGeometryBuffer& buffer, DynamicGeometryChunk& chunk)
    {
        buffer.DrawChunk(chunk, m_Output.channelMask, m_Output.channelMask, m_Declaration, nullptr, 0);
    }
};

const std::uint8_t kRed[4] = {255, 0, 0, 255};
const std::uint8_t kGreen[4] = {0, 255, 0, 255};
const std::uint8_t kBlack[4] = {0, 0, 0, 0};
std::vector<std::uint8_t> Bytes(const std::uint8_t (&color)[4])
{
    return std::vector<std::uint8_t>(color, color + 4);
}

TEST_F(DynamicGeometryGLTest, ImmediateModeQuadsDrawThroughTheDevicesMappedBuffer)
{
    DynamicGeometryBuffer* buffer = m_Device->GetDynamicGeometryBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(static_cast<MappedDynamicGeometryBuffer*>(buffer)->GetMode(), kDynamicGeometryMapped)
        << "llvmpipe maps buffer ranges";
    // Quads become triangles at the release; the left half red, the right half green.
    for (int half = 0; half < 2; ++half)
    {
        m_Device->ImmediateBegin(kPrimitiveQuads, m_Output.channelMask);
        m_Device->ImmediateColor(half == 0 ? 1.0f : 0.0f, half == 0 ? 0.0f : 1.0f, 0.0f, 1.0f);
        const float left = half == 0 ? -1.0f : 0.0f;
        m_Device->ImmediateVertex(left, -1.0f, 0.0f);
        m_Device->ImmediateVertex(left + 1.0f, -1.0f, 0.0f);
        m_Device->ImmediateVertex(left + 1.0f, 1.0f, 0.0f);
        m_Device->ImmediateVertex(left, 1.0f, 0.0f);
        m_Device->ImmediateEnd();
    }
    EXPECT_EQ(Pixel(kWidth / 4, kHeight / 2), Bytes(kRed));
    EXPECT_EQ(Pixel(kWidth * 3 / 4, kHeight / 2), Bytes(kGreen));
    EXPECT_EQ(Pixel(0, 0), Bytes(kRed));
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), Bytes(kGreen));
}

TEST_F(DynamicGeometryGLTest, ChunksKeepTheirBytesWhileLaterChunksFillAndRetireBuffers)
{
    struct Case
    {
        int mode;
        std::uint32_t vertexChunkSize, indexChunkSize;
        bool retires; // whether the eight chunks outgrow the first buffers
    };
    for (const Case& c : {Case{kDynamicGeometryUploaded, 0, 0, true}, Case{kDynamicGeometryMapped, 0, 0, true},
                          Case{kDynamicGeometryMapped, 1048576, 65536, false}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", chunk size " << c.vertexChunkSize);
        ClearTarget();
        MappedDynamicGeometryBuffer buffer(*m_Device, c.mode, c.vertexChunkSize, c.indexChunkSize);
        // Each chunk asks for room for 1024 vertices and writes 4: without chunk sizes each buffer
        // is as large as one request, so every next chunk needs a fresh one.
        DynamicGeometryChunk chunks[8];
        for (int strip = 0; strip < 8; ++strip)
        {
            WriteStrip(buffer, chunks[strip], strip, strip % 2 == 0 ? kRed : kGreen, 1024);
            // The first chunk is drawn at once, and again once every later chunk was written.
            if (strip == 0)
                Draw(buffer, chunks[0]);
        }
        if (c.retires)
            EXPECT_GT(buffer.GetBufferCount(), 2u) << "buffers too full for the next chunk were retired";
        else
            EXPECT_EQ(buffer.GetBufferCount(), 2u) << "released chunks gave back the bytes they did not write";
        for (int strip = 0; strip < 8; ++strip)
            Draw(buffer, chunks[strip]);
        for (int strip = 0; strip < 8; ++strip)
            EXPECT_EQ(StripPixel(strip), Bytes(strip % 2 == 0 ? kRed : kGreen)) << "strip " << strip;

        // The frame's end hands the retired buffers back; its chunks draw nothing any more.
        buffer.NewFrame(AdvanceMainThreadGeometryFrame());
        EXPECT_EQ(buffer.GetBufferCount(), 2u);
        ClearTarget();
        Draw(buffer, chunks[0]);
        EXPECT_FALSE(buffer.IsChunkValid(chunks[0]));
        EXPECT_EQ(StripPixel(0), Bytes(kBlack)) << "a chunk of an ended frame draws nothing";
    }
}

TEST_F(DynamicGeometryGLTest, DrawRangesPickPartsOfAChunkAndRangesPastItsVerticesAreSkipped)
{
    DynamicGeometryBuffer& buffer = *m_Device->GetDynamicGeometryBuffer();
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(buffer.GetChunk(sizeof(Vertex), 8, 12, kPrimitiveTriangles, chunk));
    // Two rectangles: strip 1 red (vertices 0-3), strip 6 green (vertices 4-7), each indexed 0-3.
    Vertex vertices[8];
    const std::uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
    for (int r = 0; r < 2; ++r)
    {
        const float left = -1.0f + (r == 0 ? 1 : 6) * 0.25f;
        const float xs[4] = {left, left + 0.25f, left + 0.25f, left};
        const float ys[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        for (int v = 0; v < 4; ++v)
        {
            vertices[r * 4 + v] = Vertex{{xs[v], ys[v], 0.0f}, {0, 0, 0, 255}};
            std::memcpy(vertices[r * 4 + v].color, r == 0 ? kRed : kGreen, 4);
        }
    }
    std::memcpy(chunk.vertices, vertices, sizeof(vertices));
    std::memcpy(chunk.indices, indices, sizeof(indices));
    buffer.ReleaseChunk(chunk, 8, 12);

    // Only the second rectangle, by its base vertex and first index.
    const DynamicGeometryDrawRange second = {sizeof(Vertex), 4, 4, 6, 6};
    buffer.DrawChunk(chunk, m_Output.channelMask, m_Output.channelMask, m_Declaration, &second, 1);
    EXPECT_EQ(StripPixel(1), Bytes(kBlack));
    EXPECT_EQ(StripPixel(6), Bytes(kGreen));

    ClearLogMessageOnceCache();
    LogCapture log;
    const DynamicGeometryDrawRange past[] = {{sizeof(Vertex), 6, 4, 0, 6}, {sizeof(Vertex), 0, 4, 0, 6}};
    buffer.DrawChunk(chunk, m_Output.channelMask, m_Output.channelMask, m_Declaration, past, 2);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "OpenGL: a dynamic geometry draw range reads past the chunk's vertices; skipped");
    EXPECT_EQ(StripPixel(1), Bytes(kRed)) << "the range inside the chunk still draws";
}

TEST_F(DynamicGeometryGLTest, AChunkIsNotDrawnWhileAChunkOfItsBufferIsStillMapped)
{
    DynamicGeometryBuffer& buffer = *m_Device->GetDynamicGeometryBuffer();
    DynamicGeometryChunk written;
    WriteStrip(buffer, written, 2, kRed);
    DynamicGeometryChunk open;
    ASSERT_TRUE(buffer.GetChunk(sizeof(Vertex), 4, 6, kPrimitiveTriangles, open));
    ClearLogMessageOnceCache();
    {
        LogCapture log;
        Draw(buffer, written);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "OpenGL: a dynamic geometry chunk is drawn while a chunk of its buffer is still "
                                     "open; the draw is skipped");
    }
    EXPECT_EQ(StripPixel(2), Bytes(kBlack));
    EXPECT_EQ(m_Device->GetApi().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "GL saw no draw";
    buffer.ReleaseChunk(open, 0, 0);
    Draw(buffer, written);
    EXPECT_EQ(StripPixel(2), Bytes(kRed));
}

TEST_F(DynamicGeometryGLTest, ChannelsAMeshLacksReadTheDevicesDefaultValues)
{
    // Positions only; the program reads a colour, which the colour default gives as white.
    const float positions[4][3] = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    GfxBuffer* vertices = m_Device->CreateBuffer(
        GfxBufferDesc{sizeof(positions), kGfxBufferTargetVertex, kGfxBufferUsageStatic, 12}, positions, 0);
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* indexBuffer =
        m_Device->CreateBuffer(GfxBufferDesc{sizeof(indices), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, indices, 0);
    const std::uint32_t colour = 1u << 2;
    ASSERT_NE(m_Device->GetDefaultVertexChannels() & colour, 0u);
    MeshBuffers buffers = {};
    buffers.AppendStream(VertexStreamSource{vertices, 12});
    m_Device->AddDefaultVertexStreams(buffers, 4, m_Output.channelMask, 1u);
    ASSERT_EQ(buffers.vertexStreamCount, 2) << "one default stream follows the mesh's";
    // The colour default is the first word of stream 1, as the meshes' vertex formats bind it.
    VertexDeclarationKey key = {};
    key.channels[0] = {0, 0, 0, 3};
    key.channels[2] = {1, 0, 2, 4};
    VertexDeclaration* declaration = m_Device->GetVertexDeclaration(key);
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    m_Device->DrawBuffers(indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, declaration,
                          m_Output.channelMask);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    m_Device->DeleteBuffer(vertices);
    m_Device->DeleteBuffer(indexBuffer);
}

TEST_F(DynamicGeometryGLTest, ARecreatedContextForgetsEveryPooledBufferWithoutAGLDelete)
{
    DynamicGeometryBuffer* buffer = m_Device->GetDynamicGeometryBuffer();
    DynamicGeometryChunk chunk;
    WriteStrip(*buffer, chunk, 0, kRed);
    Draw(*buffer, chunk);
    m_Device->PresentFrame();
    GLBufferPool& pool = *m_Device->GetBufferPool();
    // A buffer handed back and one the device made for the pool to keep.
    pool.ReleaseBuffer(pool.AcquireBuffer(256, kGLBufferUsageDynamicVertex));
    ASSERT_GT(pool.GetFreeCount() + pool.GetPendingCount(), 0u);

    DeleteBuffersCounter::Install(m_Device->GetApi().gl);
    m_Device->RecreateContextResources();
    EXPECT_EQ(DeleteBuffersCounter::deleted, 0) << "the names belong to the lost context";
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    m_Device->GetApi().gl.glDeleteBuffers = DeleteBuffersCounter::next;

    // The next chunk comes from a new buffer and draws (the reset state is set up again).
    CallLayerGLES& layer = m_Device->GetApi();
    layer.BindFramebuffer(kGLFramebufferDraw, m_Framebuffer);
    layer.BindFramebuffer(kGLFramebufferRead, m_Framebuffer);
    m_Device->InvalidateState();
    m_Device->SetViewport(RectInt{0, 0, kWidth, kHeight});
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    ClearTarget();
    buffer = m_Device->GetDynamicGeometryBuffer();
    WriteStrip(*buffer, chunk, 3, kGreen);
    Draw(*buffer, chunk);
    EXPECT_EQ(StripPixel(3), Bytes(kGreen));
}
} // namespace
