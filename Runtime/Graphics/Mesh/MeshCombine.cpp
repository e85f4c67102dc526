#include "Runtime/Graphics/Mesh/MeshCombine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kPositionBit = 1u << kShaderChannelVertex;
constexpr std::uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr std::uint32_t kColorBit = 1u << kShaderChannelColor;
constexpr std::uint32_t kTangentBit = 1u << kShaderChannelTangent;
constexpr float kScaleEpsilon = 1e-5f;
constexpr float kCollapsedLength = 1e-5f;

std::uint32_t UvBit(int set)
{
    return 1u << (kShaderChannelTexCoord0 + set);
}

bool IsIdentityScaleOffset(const Vector4f& v)
{
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

bool IsUsable(const CombineInstance& input)
{
    return input.mesh != nullptr && input.mesh->GetVertexData().GetDataPtr() != nullptr && input.subMeshIndex >= 0 &&
           static_cast<std::uint32_t>(input.subMeshIndex) < input.mesh->GetSubMeshCount() &&
           (input.additionalStreamsMesh == nullptr ||
            input.additionalStreamsMesh->GetVertexCount() == input.mesh->GetVertexCount());
}

// The input's mesh that supplies a channel: the additional-streams mesh when it has it.
Mesh& SourceOf(const CombineInstance& input, int channel)
{
    if (input.additionalStreamsMesh != nullptr && input.additionalStreamsMesh->HasChannel(channel))
        return *input.additionalStreamsMesh;
    return *input.mesh;
}

// A Float channel of at least minDimension components, in place.
struct FloatChannel
{
    std::uint8_t* pointer;
    std::uint32_t stride;
    std::uint32_t dimension;

    float* At(std::uint32_t vertex) const
    {
        return reinterpret_cast<float*>(pointer + static_cast<std::uint64_t>(vertex) * stride);
    }
};

FloatChannel GetFloatChannel(VertexData& vertices, int channel, std::uint32_t minDimension)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!vertices.HasChannel(channel) || info.format != kChannelFormatFloat || info.dimension < minDimension)
        return FloatChannel{nullptr, 0, 0};
    return FloatChannel{vertices.GetChannelDataPtr(channel), vertices.GetChannelStride(channel), info.dimension};
}

FloatChannel GetFloatChannel(Mesh& mesh, int channel, std::uint32_t minDimension)
{
    return GetFloatChannel(const_cast<VertexData&>(mesh.GetVertexData()), channel, minDimension);
}

std::uint32_t InputChannelMask(const CombineInstance& input)
{
    std::uint32_t mask = input.mesh->GetAvailableChannels();
    if (input.additionalStreamsMesh != nullptr)
        mask |= input.additionalStreamsMesh->GetAvailableChannels();
    if ((mask & UvBit(0)) != 0)
    {
        if ((mask & UvBit(1)) == 0 && !IsIdentityScaleOffset(input.lightmapScaleOffset))
            mask |= UvBit(1);
        if ((mask & UvBit(2)) == 0 && !IsIdentityScaleOffset(input.realtimeLightmapScaleOffset))
            mask |= UvBit(2);
    }
    return mask;
}

struct CombineTotals
{
    std::uint64_t vertexCount = 0;
    std::uint32_t channels = kPositionBit;
    std::uint32_t uvDimensions[4] = {2, 2, 2, 2};
    bool skinned = false;
    std::uint32_t bindPoseCount = 0;
};

CombineTotals GatherTotals(const CombineInstances& inputs)
{
    CombineTotals totals;
    for (const CombineInstance& input : inputs)
    {
        if (!IsUsable(input))
            continue;
        totals.vertexCount += input.mesh->GetVertexCount();
        const std::uint32_t mask = InputChannelMask(input);
        totals.channels |= mask;
        for (int set = 0; set < 4; ++set)
        {
            if ((mask & UvBit(set)) == 0)
                continue;
            const int channel = kShaderChannelTexCoord0 + set;
            const Mesh& own = SourceOf(input, channel);
            // A set added for the lightmap coordinates takes set 0's dimension.
            const Mesh& zero = SourceOf(input, kShaderChannelTexCoord0);
            const std::uint32_t dimension = own.HasChannel(channel)
                                                ? own.GetVertexData().GetChannel(channel).dimension
                                                : zero.GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension;
            totals.uvDimensions[set] = std::max(totals.uvDimensions[set], dimension);
        }
        const SharedMeshData& data = input.mesh->GetMeshData();
        totals.skinned |= !data.m_Skin.empty() && !data.m_BindPose.empty();
        totals.bindPoseCount += static_cast<std::uint32_t>(data.m_BindPose.size());
    }
    for (int set = 1; set < 4; ++set)
        totals.uvDimensions[set] = std::max(totals.uvDimensions[set - 1], totals.uvDimensions[set]);
    return totals;
}

// The upper 3x3 of the transform for normals or tangents, and whether results are normalised.
struct DirectionTransform
{
    Matrix3x3f matrix;
    bool normalize;
};

DirectionTransform MakeDirectionTransform(const Matrix4x4f& transform, bool forNormals)
{
    DirectionTransform out;
    out.matrix.FromMatrix4x4(transform);
    out.normalize = false;
    switch (ClassifyMatrixScale(transform, kScaleEpsilon))
    {
    case kNonUniformScaleTransform:
        if (forNormals)
            out.matrix.InvertTranspose();
        out.normalize = true;
        break;
    case kUniformScaleTransform:
    {
        const float length = std::sqrt(out.matrix[0] * out.matrix[0] + out.matrix[1] * out.matrix[1] +
                                       out.matrix[2] * out.matrix[2]);
        if (length > 0.0f)
            out.matrix *= 1.0f / length;
        break;
    }
    default:
        break;
    }
    return out;
}

Vector3f TransformDirection(const DirectionTransform& t, const Vector3f& v)
{
    Vector3f r = t.matrix.MultiplyVector3(v);
    if (t.normalize)
    {
        const float length = Magnitude(r);
        r = length > kCollapsedLength ? r / length : Vector3f(0, 0, 0);
    }
    return r;
}

Vector3f ReadVector3(const float* p)
{
    return Vector3f(p[0], p[1], p[2]);
}

void WriteVector3(float* out, const Vector3f& value)
{
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}

void CopyPositions(const CombineInstance& input, const FloatChannel& to, std::uint32_t first, bool useMatrices)
{
    const FloatChannel from = GetFloatChannel(SourceOf(input, kShaderChannelVertex), kShaderChannelVertex, 3);
    if (from.pointer == nullptr || to.pointer == nullptr)
        return;
    for (std::uint32_t v = 0; v < input.mesh->GetVertexCount(); ++v)
    {
        const Vector3f value = ReadVector3(from.At(v));
        WriteVector3(to.At(first + v), useMatrices ? input.transform.MultiplyPoint3(value) : value);
    }
}

void CopyNormals(const CombineInstance& input, const FloatChannel& to, std::uint32_t first, bool useMatrices)
{
    Mesh& source = SourceOf(input, kShaderChannelNormal);
    const std::uint32_t count = input.mesh->GetVertexCount();
    if (to.pointer == nullptr)
        return;
    if (!source.HasChannel(kShaderChannelNormal))
    {
        for (std::uint32_t v = 0; v < count; ++v)
            WriteVector3(to.At(first + v), Vector3f(0, 1, 0));
        return;
    }
    const FloatChannel from = GetFloatChannel(source, kShaderChannelNormal, 3);
    if (from.pointer == nullptr || from.dimension != 3)
        return;
    const DirectionTransform transform = MakeDirectionTransform(input.transform, true);
    for (std::uint32_t v = 0; v < count; ++v)
    {
        const Vector3f value = ReadVector3(from.At(v));
        WriteVector3(to.At(first + v), useMatrices ? TransformDirection(transform, value) : value);
    }
}

void CopyTangents(const CombineInstance& input, const FloatChannel& to, std::uint32_t first, bool useMatrices)
{
    Mesh& source = SourceOf(input, kShaderChannelTangent);
    const std::uint32_t count = input.mesh->GetVertexCount();
    if (to.pointer == nullptr)
        return;
    const FloatChannel from = GetFloatChannel(source, kShaderChannelTangent, 4);
    const DirectionTransform transform = MakeDirectionTransform(input.transform, false);
    for (std::uint32_t v = 0; v < count; ++v)
    {
        float* out = to.At(first + v);
        if (!source.HasChannel(kShaderChannelTangent))
        {
            out[0] = 1;
            out[1] = 0;
            out[2] = 0;
            out[3] = 1;
            continue;
        }
        if (from.pointer == nullptr)
            return;
        const float* t = from.At(v);
        const Vector3f value = ReadVector3(t);
        WriteVector3(out, useMatrices ? TransformDirection(transform, value) : value);
        out[3] = t[3];
    }
}

void CopyUvSet(const CombineInstance& input, int set, const FloatChannel& to, std::uint32_t first)
{
    const int channel = kShaderChannelTexCoord0 + set;
    Mesh& source = SourceOf(input, channel);
    const std::uint32_t count = input.mesh->GetVertexCount();
    if (to.pointer == nullptr)
        return;
    const int from = source.GetHighestUvChannel(channel);
    if (from < 0)
    {
        for (std::uint32_t v = 0; v < count; ++v)
            std::memset(to.At(first + v), 0, sizeof(float) * to.dimension);
        return;
    }
    const FloatChannel values = GetFloatChannel(source, from, 1);
    if (values.pointer == nullptr)
        return;
    const std::uint32_t copied = std::min(values.dimension, to.dimension);
    for (std::uint32_t v = 0; v < count; ++v)
    {
        float* out = to.At(first + v);
        std::memcpy(out, values.At(v), sizeof(float) * copied);
        std::memset(out + copied, 0, sizeof(float) * (to.dimension - copied));
    }
    const Vector4f* scaleOffset = set == 1 ? &input.lightmapScaleOffset
                                  : set == 2 ? &input.realtimeLightmapScaleOffset
                                             : nullptr;
    if (scaleOffset == nullptr || to.dimension < 2 || IsIdentityScaleOffset(*scaleOffset))
        return;
    for (std::uint32_t v = 0; v < count; ++v)
    {
        float* out = to.At(first + v);
        out[0] = out[0] * scaleOffset->x + scaleOffset->z;
        out[1] = out[1] * scaleOffset->y + scaleOffset->w;
    }
}

void CopyColors(const CombineInstance& input, VertexData& dest, std::uint32_t first)
{
    std::uint8_t* to = dest.GetChannelDataPtr(kShaderChannelColor);
    const ChannelInfo& info = dest.GetChannel(kShaderChannelColor);
    if (to == nullptr || info.format != kChannelFormatColor || info.dimension != 4)
        return;
    const std::uint32_t stride = dest.GetChannelStride(kShaderChannelColor);
    const std::uint32_t count = input.mesh->GetVertexCount();
    Mesh& source = SourceOf(input, kShaderChannelColor);
    dynamic_array<std::uint8_t> colors(kMemTempAlloc);
    const bool has = source.HasChannel(kShaderChannelColor) && colors.resize(4ull * count) &&
                     source.GetColors32(colors.data());
    for (std::uint32_t v = 0; v < count; ++v)
    {
        std::uint8_t* out = to + static_cast<std::uint64_t>(first + v) * stride;
        if (has)
            std::memcpy(out, colors.data() + 4 * v, 4);
        else
            std::memset(out, 0xFF, 4);
    }
}

void CopySkin(const CombineInstance& input, SharedMeshData& dest, Mesh& destMesh, std::uint32_t first,
              std::uint32_t bindPoseOffset)
{
    const SharedMeshData& source = input.mesh->GetMeshData();
    const std::uint32_t count = input.mesh->GetVertexCount();
    for (std::uint32_t v = 0; v < count; ++v)
    {
        BoneWeights4& out = dest.m_Skin[first + v];
        if (source.m_Skin.size() != count)
        {
            out = BoneWeights4{{0, 0, 0, 0}, {0, 0, 0, 0}};
            continue;
        }
        out = source.m_Skin[v];
        for (std::int32_t& bone : out.boneIndex)
            bone += static_cast<std::int32_t>(bindPoseOffset);
    }
    const std::uint32_t poses = static_cast<std::uint32_t>(source.m_BindPose.size());
    const dynamic_array<std::uint32_t>& hashes = input.mesh->GetBoneNameHashes();
    dynamic_array<std::uint32_t>& destHashes = destMesh.GetWritableBoneNameHashes();
    for (std::uint32_t b = 0; b < poses; ++b)
    {
        dest.m_BindPose[bindPoseOffset + b] = source.m_BindPose[b];
        destHashes[bindPoseOffset + b] = hashes.size() == poses ? hashes[b] : 0;
    }
}
} // namespace

bool CombineMeshVertices(const CombineInstances& inputs, const core::string& name, Mesh& dest, bool useMatrices)
{
    const CombineTotals totals = GatherTotals(inputs);
    if (totals.vertexCount > kMaxCombinedVertexCount)
    {
        ErrorStringObject(FormatString("Cannot combine meshes into %s: %llu vertices are more than the %u that "
                                       "16-bit indices reach.",
                                       name.c_str(), static_cast<unsigned long long>(totals.vertexCount),
                                       kMaxCombinedVertexCount)
                              .c_str(),
                          dest.GetInstanceID());
        return false;
    }
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(totals.vertexCount);
    dest.Clear(true);
    ChannelFormats formats = kDefaultChannelFormats;
    for (int set = 0; set < 4; ++set)
        formats.formats[kShaderChannelTexCoord0 + set].dimension = static_cast<std::uint8_t>(totals.uvDimensions[set]);
    if (!dest.ResizeVerticesWithFormats(vertexCount, totals.channels, totals.channels, formats))
        return false;
    dest.SetName(name.c_str());
    dest.RestoreColorOrder(false);
    SharedMeshData& data = dest.GetWritableMeshData();
    if (totals.skinned)
    {
        if (!data.m_Skin.resize(vertexCount) || !data.m_BindPose.resize(totals.bindPoseCount) ||
            !dest.GetWritableBoneNameHashes().resize(totals.bindPoseCount))
            return false;
    }
    VertexData& vertices = data.m_VertexData;
    const FloatChannel positions = GetFloatChannel(vertices, kShaderChannelVertex, 3);
    const FloatChannel normals = GetFloatChannel(vertices, kShaderChannelNormal, 3);
    const FloatChannel tangents = GetFloatChannel(vertices, kShaderChannelTangent, 4);
    std::uint32_t first = 0;
    std::uint32_t bindPoseOffset = 0;
    for (const CombineInstance& input : inputs)
    {
        if (!IsUsable(input))
            continue;
        CopyPositions(input, positions, first, useMatrices);
        if ((totals.channels & kNormalBit) != 0)
            CopyNormals(input, normals, first, useMatrices);
        if ((totals.channels & kTangentBit) != 0)
            CopyTangents(input, tangents, first, useMatrices);
        for (int set = 0; set < 4; ++set)
        {
            if ((totals.channels & UvBit(set)) != 0)
                CopyUvSet(input, set, GetFloatChannel(vertices, kShaderChannelTexCoord0 + set, 1), first);
        }
        if ((totals.channels & kColorBit) != 0)
            CopyColors(input, vertices, first);
        if (totals.skinned)
        {
            CopySkin(input, data, dest, first, bindPoseOffset);
            bindPoseOffset += static_cast<std::uint32_t>(input.mesh->GetMeshData().m_BindPose.size());
        }
        first += input.mesh->GetVertexCount();
    }
    if ((totals.channels & kColorBit) != 0)
        dest.UpdateColorOrder(true);
    if (totals.skinned)
        dest.SetRootBoneNameHash(!inputs.empty() && inputs[0].mesh != nullptr ? inputs[0].mesh->GetRootBoneNameHash()
                                                                              : 0);
    dest.SetChannelsDirty(totals.channels, false);
    return true;
}

std::uint32_t AppendTransformedSubMeshIndices(dynamic_array<std::uint32_t>& scratch, const CombineInstance& input,
                                              bool useInstanceVertexOffset, std::uint32_t& runningVertexOffset,
                                              std::uint16_t* out)
{
    const std::uint32_t offset =
        useInstanceVertexOffset ? static_cast<std::uint32_t>(input.vertexOffset) : runningVertexOffset;
    runningVertexOffset += input.mesh->GetVertexCount();
    input.mesh->GetTriangles(scratch, input.subMeshIndex);
    const std::uint32_t count = static_cast<std::uint32_t>(scratch.size());
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A wrapped index would draw another input's vertices.
        if (static_cast<std::uint64_t>(offset) + scratch[i] > 0xFFFF || input.vertexOffset < 0)
        {
            ErrorStringObject(FormatString("Cannot combine the indices of mesh %s: vertex offset %u puts them past "
                                           "65535.",
                                           input.mesh->GetName(), offset)
                                  .c_str(),
                              input.mesh->GetInstanceID());
            return 0;
        }
    }
    Matrix3x3f basis;
    basis.FromMatrix4x4(input.transform);
    const bool mirrors = basis.GetDeterminant() < 0.0f;
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint16_t>(offset + scratch[mirrors ? count - 1 - i : i]);
    return count;
}

void CombineMeshIndices(const CombineInstances& inputs, Mesh& dest, bool mergeSubMeshes, bool useInstanceVertexOffsets)
{
    std::uint64_t size = 0;
    for (const CombineInstance& input : inputs)
    {
        if (!IsUsable(input))
            continue;
        const SubMesh& subMesh = input.mesh->GetSubMesh(input.subMeshIndex);
        const std::uint64_t count = std::max(subMesh.indexCount, subMesh.convertedIndexCount);
        // Quads and strips unroll to at most twice their index count as triangle lists.
        const std::uint64_t unrolled = std::max<std::uint64_t>(count, 3ull * subMesh.indexCount);
        size = mergeSubMeshes ? size + unrolled : std::max(size, unrolled);
    }
    dynamic_array<std::uint16_t> indices(kMemTempAlloc);
    dynamic_array<std::uint32_t> scratch(kMemTempAlloc);
    if (!indices.resize(size + 1) || !scratch.reserve(size))
        return;
    std::uint32_t running = 0;
    if (mergeSubMeshes)
    {
        dest.SetSubMeshCount(1, true);
        std::uint32_t written = 0;
        for (const CombineInstance& input : inputs)
        {
            if (IsUsable(input))
                written += AppendTransformedSubMeshIndices(scratch, input, useInstanceVertexOffsets, running,
                                                           indices.data() + written);
        }
        dest.SetIndices(indices.data(), written, 0, kMeshTopologyTriangles, kMeshIndicesAre16Bit);
        return;
    }
    dest.SetSubMeshCount(static_cast<std::uint32_t>(inputs.size()), true);
    for (std::uint32_t i = 0; i < inputs.size(); ++i)
    {
        const CombineInstance& input = inputs[i];
        if (input.mesh == nullptr)
            continue;
        const std::uint32_t written =
            IsUsable(input) ? AppendTransformedSubMeshIndices(scratch, input, useInstanceVertexOffsets, running,
                                                              indices.data())
                            : 0;
        dest.SetIndices(indices.data(), written, i, kMeshTopologyTriangles, kMeshIndicesAre16Bit);
    }
}

void CombineMeshes(const CombineInstances& inputs, Mesh& dest, bool mergeSubMeshes, bool useMatrices)
{
    if (!dest.GetIsReadable())
    {
        ErrorStringObject(FormatString("Cannot combine into mesh that does not allow access: %s", dest.GetName()).c_str(),
                          dest.GetInstanceID());
        return;
    }
    CombineInstances kept(kMemTempAlloc);
    kept.reserve(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const CombineInstance& input = inputs[i];
        Mesh* mesh = input.mesh;
        if (mesh == nullptr)
        {
            WarningString(FormatString("Combine mesh instance %zu is null.", i).c_str());
            continue;
        }
        if (mesh == &dest)
        {
            ErrorStringObject(
                FormatString("Cannot combine into a mesh that is also in the CombineInstances input: %s", dest.GetName())
                    .c_str(),
                dest.GetInstanceID());
            return;
        }
        if (input.subMeshIndex < 0 || static_cast<std::uint32_t>(input.subMeshIndex) >= mesh->GetSubMeshCount())
        {
            WarningString(
                FormatString("Submesh index %d is invalid for mesh %s.", input.subMeshIndex, mesh->GetName()).c_str());
            continue;
        }
        if (!mesh->GetIsReadable())
        {
            WarningString(FormatString("Cannot combine mesh that does not allow access: %s", mesh->GetName()).c_str());
            continue;
        }
        if (mesh->GetVertexCount() == 0)
            continue;
        if (!IsUsable(input))
        {
            WarningString(FormatString("Cannot combine mesh: %s", mesh->GetName()).c_str());
            continue;
        }
        kept.push_back(input);
    }
    if (!CombineMeshVertices(kept, core::string(dest.GetName(), kMemTempAlloc), dest, useMatrices))
        return;
    CombineMeshIndices(kept, dest, mergeSubMeshes, false);
    dest.RecalculateBounds();
    dest.EnsureSupportedChannelFormats();
}
