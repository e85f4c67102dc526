#pragma once
// The device's own dynamic batching (GfxDevice::BeginDynamicBatching, DynamicBatchMesh and
// EndDynamicBatching): small meshes are transformed into one chunk of the device's dynamic geometry
// buffer, their indices rebased to where their vertices land (quads become triangles, strips are
// stitched), and the chunk is drawn once under the identity world matrix. Meshes live in a layer
// above the device, which installs the vertex writer (SetDynamicBatchVertexWriter); without it
// nothing is batched. A mesh that would overrun the batch's vertex or index room, or the 65,535
// vertices 16-bit indices reach, is left out and reported once per batch. Used on the thread that
// owns the device.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
class VertexData;
struct VertexDeclaration;

// Writes vertexCount vertices of the mesh data from firstVertex into destination at the batch's
// stride, positions, normals and tangents through world, the channels of channelMask copied and
// the defaults of flags written; returns the vertices written (0 when the data cannot be read so).
using DynamicBatchVertexWriter = std::uint32_t (*)(std::uint8_t* destination, const Matrix4x4f& world,
                                                   const VertexData& vertices, std::uint32_t firstVertex,
                                                   std::uint32_t vertexCount, std::uint32_t channelMask,
                                                   std::uint32_t flags);
void SetDynamicBatchVertexWriter(DynamicBatchVertexWriter writer);

// The most vertices one dynamic batch holds: its indices are 16-bit.
constexpr std::uint32_t kDynamicBatchVertexLimit = 65535;

class DynamicBatcher
{
public:
    explicit DynamicBatcher(GfxDevice& device) : m_Device(device), m_QuadIndices(kMemGfxDevice) {}

    void Begin(std::uint32_t channelMask, std::uint32_t availableChannelMask, std::uint32_t stride,
               VertexDeclaration* declaration, std::uint32_t maxVertices, std::uint32_t maxIndices, int topology);
    void AddMesh(const Matrix4x4f& world, const VertexData& vertices, std::uint32_t firstVertex,
                 std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount,
                 std::uint32_t transformFlags);
    void End(int transformType);
    bool IsOpen() const { return m_Open; }

private:
    // The indices a mesh adds: quads as two triangles each, a strip with its join to the last one.
    std::uint32_t IndicesWritten(std::uint32_t indexCount) const;

    GfxDevice& m_Device;
    DynamicGeometryChunk m_Chunk;
    VertexDeclaration* m_Declaration = nullptr;
    std::uint8_t* m_VertexWrite = nullptr;
    std::uint16_t* m_IndexWrite = nullptr;
    dynamic_array<std::uint16_t> m_QuadIndices;
    double m_StartTime = 0;
    std::uint32_t m_ChannelMask = 0;
    std::uint32_t m_AvailableChannelMask = 0;
    std::uint32_t m_Stride = 0;
    std::uint32_t m_MaxVertices = 0;
    std::uint32_t m_MaxIndices = 0;
    std::uint32_t m_Vertices = 0;
    std::uint32_t m_Indices = 0;
    std::uint32_t m_Meshes = 0;
    int m_Topology = 0;
    bool m_Open = false;
    bool m_Overflow = false;
};
