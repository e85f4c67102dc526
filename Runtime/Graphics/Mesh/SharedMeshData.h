#pragma once
// SharedMeshData: the reference-counted block that holds a mesh's heavy data (vertices, the 16-bit
// index buffer, the sub-mesh table, bind poses and bone weights). The mesh holds one reference;
// jobs that read the geometry on other threads take their own (Mesh::AcquireSharedMeshData) and
// drop it with Release, so the mesh edits a private copy while they read the old one. The count
// changes atomically; the contents belong to whoever holds the only reference.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"

enum MeshTopology : std::int32_t
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

// One range of the index buffer. The first two words describe the triangle-list form of a quad or
// strip sub-mesh inside the device index buffer; they stay 0 until device upload exists.
struct SubMesh
{
    std::uint32_t convertedFirstByte;
    std::uint32_t convertedIndexCount;
    AABB localAABB;
    std::uint32_t firstByte;
    std::uint32_t indexCount;
    std::int32_t topology;
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;

    static SubMesh Empty(std::uint32_t firstByte = 0)
    {
        return SubMesh{0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), firstByte, 0, 0, 0, 0};
    }
};

struct BoneWeights4
{
    float weight[4];
    std::int32_t boneIndex[4];
};

// The two strongest influences of a vertex, renormalised: what two-bone skinning reads.
struct BoneWeights2
{
    float weight[2];
    std::int32_t boneIndex[2];
};

class SharedMeshData
{
public:
    // A block with one reference, empty arrays and vertex data labelled with label.
    static SharedMeshData* Create(MemLabelIdentifier label);
    // A deep private copy of source with one reference; arrays sized exactly. Null without memory.
    static SharedMeshData* CreateCopy(const SharedMeshData& source);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one frees the block.
    void Release();
    std::int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    std::uint32_t GetIndexCount() const { return static_cast<std::uint32_t>(m_IndexBuffer.size() / 2); }

    VertexData m_VertexData;
    dynamic_array<std::uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneWeights4> m_Skin;
    // Derived from m_Skin on request (Mesh::GetBoneWeights) and dropped with the skinning caches;
    // copies of the block start without them.
    dynamic_array<BoneWeights2> m_Skin2;
    dynamic_array<std::int32_t> m_Skin1;

    explicit SharedMeshData(MemLabelIdentifier label);

private:
    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
};
