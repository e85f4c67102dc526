#include "Runtime/GfxDevice/ImmediateModeRecorder.h"

#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint8_t kFloatFormat = 0;

VertexChannelLayout FloatChannel(std::size_t offset, std::uint8_t dimension)
{
    return VertexChannelLayout{0, static_cast<std::uint8_t>(offset), kFloatFormat, dimension};
}
} // namespace

ImmediateModeRecorder::ImmediateModeRecorder(GfxDevice& device) : m_Device(device)
{
    ResetCurrentVertex();
    m_Saved = m_Current;
}

void ImmediateModeRecorder::ResetCurrentVertex()
{
    m_Current = ImmediateVertexData{{0, 0, 0}, {0, 0, 0}, {1, 1, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
}

VertexDeclaration* ImmediateModeRecorder::GetDeclaration() const
{
    VertexDeclarationKey key = {};
    const VertexChannelLayout channels[7] = {
        FloatChannel(offsetof(ImmediateVertexData, position), 3),
        FloatChannel(offsetof(ImmediateVertexData, normal), 3),
        FloatChannel(offsetof(ImmediateVertexData, color), 4),
        FloatChannel(offsetof(ImmediateVertexData, texCoords[0]), 3),
        FloatChannel(offsetof(ImmediateVertexData, texCoords[1]), 3),
        FloatChannel(offsetof(ImmediateVertexData, texCoords[2]), 3),
        FloatChannel(offsetof(ImmediateVertexData, texCoords[3]), 3),
    };
    const std::uint32_t wanted = m_ChannelMask & kChannels;
    for (int channel = 0; channel < 7; ++channel)
        if ((wanted & (1u << channel)) != 0)
            key.channels[channel] = channels[channel];
    key.wantedChannels = wanted;
    return m_Device.GetVertexDeclaration(key);
}

bool ImmediateModeRecorder::OpenChunk()
{
    m_Chunk = DynamicGeometryChunk();
    m_Write = nullptr;
    m_Count = 0;
    DynamicGeometryBuffer* buffer = m_Device.GetDynamicGeometryBuffer();
    if (buffer == nullptr || !buffer->GetChunk(sizeof(ImmediateVertexData), kChunkVertices, 0, m_Type, m_Chunk))
        return false;
    m_Write = static_cast<std::uint8_t*>(m_Chunk.vertices);
    return m_Write != nullptr;
}

void ImmediateModeRecorder::Begin(GfxPrimitiveType type, std::uint32_t channelMask)
{
    if (m_Write != nullptr)
        return;
    m_Type = type;
    m_ChannelMask = channelMask == 0xFFFFFFFFu ? kChannels : channelMask;
    OpenChunk();
    ResetCurrentVertex();
}

void ImmediateModeRecorder::Vertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    std::memcpy(m_Write, &m_Current, sizeof(m_Current));
    m_Write += sizeof(m_Current);
    ++m_Count;
    if (m_Count == kChunkVertices - 1 && m_Type == kPrimitiveTriangleStrip)
        m_Saved = m_Current;
    if (m_Count < kChunkVertices)
        return;
    FlushChunk();
    if (!OpenChunk() || m_Type != kPrimitiveTriangleStrip)
        return;
    // The strip goes on from its last two vertices.
    std::memcpy(m_Write, &m_Saved, sizeof(m_Saved));
    std::memcpy(m_Write + sizeof(m_Saved), &m_Current, sizeof(m_Current));
    m_Write += 2 * sizeof(m_Current);
    m_Count = 2;
}

void ImmediateModeRecorder::FlushChunk()
{
    const std::uint32_t primitives = GetPrimitiveCount(m_Type, m_Count);
    const bool programActive = m_Device.IsShaderActive(kShaderStageVertex);
    if (!programActive)
        ReportLogMessage("GL.End requires material.SetPass before!", 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
    DynamicGeometryBuffer* buffer = m_Device.GetDynamicGeometryBuffer();
    VertexDeclaration* declaration = GetDeclaration();
    if (buffer != nullptr)
    {
        buffer->ReleaseChunk(m_Chunk, m_Count, 0);
        if (primitives > 0 && programActive)
            buffer->DrawChunk(m_Chunk, m_ChannelMask, kChannels, declaration, nullptr, 0);
    }
    m_Chunk = DynamicGeometryChunk();
    m_Write = nullptr;
    m_Count = 0;
}

void ImmediateModeRecorder::End()
{
    if (m_Write == nullptr)
        return;
    FlushChunk();
}

void ImmediateModeRecorder::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void ImmediateModeRecorder::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void ImmediateModeRecorder::TexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        TexCoord(unit, x, y, z);
}

void ImmediateModeRecorder::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}
