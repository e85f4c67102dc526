#pragma once
// Immediate-mode drawing in the begin / vertex / end style of scripts' GL calls and of engine code
// such as full-screen quads. Vertices go straight into chunks of the device's dynamic geometry
// buffer, 768 at a time; a longer batch is drawn chunk by chunk, a triangle strip continuing across
// chunks. Each chunk is drawn with the shader state the caller set before, and only when a program
// is active. Used on the thread that owns the device.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxBuffers.h"

class GfxDevice;

// One recorded vertex, 88 bytes without gaps: the layout the recorder declares (all in stream 0,
// floats; the tangent is absent).
struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "immediate vertices are 88 bytes");

class ImmediateModeRecorder
{
public:
    // A chunk holds 256 triangles, 192 quads or 384 lines exactly.
    static constexpr std::uint32_t kChunkVertices = 768;
    // The channels the recorder's vertices carry: position, normal, colour, four texture coordinates.
    static constexpr std::uint32_t kChannels = 0x7F;

    explicit ImmediateModeRecorder(GfxDevice& device);

    // Starts a batch (channelMask 0xFFFFFFFF: all seven channels); ignored while one is open, whose
    // type then stays.
    void Begin(GfxPrimitiveType type, std::uint32_t channelMask);
    // Appends the current vertex at this position; ignored without an open batch.
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    // Units 0 to 3; another unit changes nothing.
    void TexCoord(int unit, float x, float y, float z);
    // Draws and closes the open batch; nothing without one. Without an active program the chunk is
    // released but not drawn, with the message "GL.End requires material.SetPass before!".
    void End();
    // Position and normal 0, colour white, texture coordinates 0.
    void ResetCurrentVertex();

private:
    bool OpenChunk();
    void FlushChunk();
    VertexDeclaration* GetDeclaration() const;

    GfxDevice& m_Device;
    std::uint32_t m_ChannelMask = kChannels;
    std::uint8_t* m_Write = nullptr; // null: no chunk open
    DynamicGeometryChunk m_Chunk;
    ImmediateVertexData m_Current;
    ImmediateVertexData m_Saved; // the strip's second-to-last vertex of a full chunk
    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    std::uint32_t m_Count = 0;
};
