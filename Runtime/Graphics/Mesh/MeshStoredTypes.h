#pragma once
// The value types of a mesh's stored form and how each takes part in Transfer bodies: sub-meshes
// (version 2; version 1 stored a strip flag), bone weights, bind-pose matrices (fields eRC, row R
// and column C, of the column-major matrix), boxes, the blend-shape arrays and the packed arrays of
// a compressed mesh. Vector3f fields carry the meta flag kMetaFlagVector3Field in type trees.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeTraits.h"

constexpr TransferMetaFlags kMetaFlagVector3Field = 0x200000;

template <>
struct SerializeTraits<AABB>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center", kMetaFlagVector3Field);
        transfer.Transfer(data.m_Extent, "m_Extent", kMetaFlagVector3Field);
    }
};

template <>
struct SerializeTraits<Matrix4x4f>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
        }
    }
};

template <>
struct SerializeTraits<BoneWeights4>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "BoneWeights4"; }
    template <class TransferFunction>
    static void Transfer(BoneWeights4& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.weight[0], "weight[0]");
        transfer.Transfer(data.weight[1], "weight[1]");
        transfer.Transfer(data.weight[2], "weight[2]");
        transfer.Transfer(data.weight[3], "weight[3]");
        transfer.Transfer(data.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(data.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(data.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(data.boneIndex[3], "boneIndex[3]");
    }
};

template <>
struct SerializeTraits<SubMesh>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        transfer.Transfer(data.topology, "topology");
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.localAABB, "localAABB");
        if (transfer.IsVersionAtMost(1))
        {
            std::uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            data.topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
        }
    }
};

struct BlendShapeVertex
{
    MOXEL_DECLARE_SERIALIZE(BlendShapeVertex)
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    std::uint32_t index;
};

template <class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex", kMetaFlagVector3Field);
    transfer.Transfer(normal, "normal", kMetaFlagVector3Field);
    transfer.Transfer(tangent, "tangent", kMetaFlagVector3Field);
    transfer.Transfer(index, "index");
}

struct MeshBlendShape
{
    MOXEL_DECLARE_SERIALIZE(MeshBlendShape)
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;
    bool hasNormals;
    bool hasTangents;
};

template <class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    transfer.Align();
}

struct MeshBlendShapeChannel
{
    MOXEL_DECLARE_SERIALIZE(MeshBlendShapeChannel)
    core::string name = core::string(kMemGeometry);
    std::uint32_t nameHash = 0;
    std::int32_t frameIndex = 0;
    std::int32_t frameCount = 0;

    // Stores a copy of the name, its CRC-32 and the frame range.
    void Set(const core::string& channelName, std::int32_t firstFrame, std::int32_t frames);
};

template <class TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

// A mesh's blend shapes: named channels, each a run of frames (shapes, with one full weight each,
// rising within a channel), each frame a run of sparse vertex offsets sorted by vertex index. The
// channels' frame runs and the frames' vertex runs follow one another without gaps.
struct BlendShapeData
{
    MOXEL_DECLARE_SERIALIZE(BlendShapeData)
    dynamic_array<BlendShapeVertex> vertices = dynamic_array<BlendShapeVertex>(kMemDynamicArray);
    dynamic_array<MeshBlendShape> shapes = dynamic_array<MeshBlendShape>(kMemDynamicArray);
    dynamic_array<MeshBlendShapeChannel> channels = dynamic_array<MeshBlendShapeChannel>(kMemDynamicArray);
    dynamic_array<float> fullWeights = dynamic_array<float>(kMemDynamicArray);

    // "" for an index outside the channels.
    const char* GetChannelName(int index) const;
    // The first channel of exactly that name, or -1.
    int GetChannelIndex(const char* name) const;
    // The first channel whose name hashes to nameHash, or -1.
    int GetChannelIndexByHash(std::uint32_t nameHash) const;
    void Clear();
    // Every channel's frames, every frame's vertices and every vertex index lie inside their
    // arrays (indices below vertexCount), and there is one full weight per frame. Null when they
    // do, else what is wrong.
    const char* FindInconsistency(std::uint32_t vertexCount) const;
};

template <class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Align();
    transfer.Transfer(shapes, "shapes");
    transfer.Align();
    transfer.Transfer(channels, "channels");
    transfer.Align();
    transfer.Transfer(fullWeights, "fullWeights");
    transfer.Align();
}

// The quantised copy of a compressed mesh.
struct CompressedMesh
{
    MOXEL_DECLARE_SERIALIZE(CompressedMesh)
    PackedBitVector<true> m_Vertices;
    PackedBitVector<true> m_UV;
    PackedBitVector<true> m_Normals;
    PackedBitVector<true> m_Tangents;
    PackedBitVector<false> m_Weights;
    PackedBitVector<false> m_NormalSigns;
    PackedBitVector<false> m_TangentSigns;
    PackedBitVector<true> m_FloatColors;
    PackedBitVector<false> m_BoneIndices;
    PackedBitVector<false> m_Triangles;
    std::uint32_t m_UVInfo = 0;

    bool IsEmpty() const { return m_Vertices.m_NumItems == 0 && m_Triangles.m_NumItems == 0; }
    // The parts agree with the vertex count m_Vertices gives: normals, tangents and colours are
    // absent or one per vertex with their signs, and every packed array holds its items.
    bool IsConsistent() const;
};

template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

template <>
constexpr std::uint64_t MinimalSerializedSize<SubMesh>()
{
    return 44;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<BoneWeights4>()
{
    return 32;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<Matrix4x4f>()
{
    return 64;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<BlendShapeVertex>()
{
    return 40;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<MeshBlendShape>()
{
    return 12;
}
