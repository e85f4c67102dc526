#include "Runtime/Graphics/Mesh/MeshCompression.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint32_t kWeightSteps = 31;

std::uint32_t UvDimensionSum(std::uint32_t uvInfo)
{
    std::uint32_t sum = 0;
    for (int k = 0; k < 4; ++k)
    {
        const std::uint32_t nibble = (uvInfo >> (4 * k)) & 0xF;
        if ((nibble & 4) != 0)
            sum += (nibble & 3) + 1;
    }
    return sum;
}

// A unit vector from its x and y and the sign of its z; (x, y) beyond the unit circle is scaled
// onto it with z 0.
void RebuildUnitVector(float x, float y, bool positiveZ, float out[3])
{
    const float t = 1.0f - x * x - y * y;
    float z = 0.0f;
    if (t >= 0.0f)
        z = std::sqrt(t);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    out[0] = x;
    out[1] = y;
    out[2] = positiveZ ? z : -z;
}

// Everything decoded into temporaries before the mesh is touched.
struct DecodedMesh
{
    std::uint32_t vertexCount = 0;
    std::uint32_t channels = 0;
    ChannelFormats formats = kDefaultChannelFormats;
    std::vector<float> positions;
    std::vector<float> uv;
    std::vector<float> normals;
    std::vector<float> tangents;
    std::vector<float> colors;
    std::vector<std::uint16_t> indices;
    std::vector<BoneWeights4> skin;
};

bool DecodeSkin(const CompressedMesh& cm, std::uint32_t n, std::vector<BoneWeights4>& skin)
{
    std::vector<std::uint32_t> weights(cm.m_Weights.m_NumItems);
    std::vector<std::uint32_t> bones(cm.m_BoneIndices.m_NumItems);
    if (!cm.m_Weights.DecodeInts32(weights.data()) || !cm.m_BoneIndices.DecodeInts32(bones.data()))
        return false;
    skin.assign(n, BoneWeights4{{0, 0, 0, 0}, {0, 0, 0, 0}});
    std::uint32_t v = 0;
    std::uint32_t slot = 0;
    std::uint32_t j = 0;
    std::uint32_t sum = 0;
    for (std::uint32_t w : weights)
    {
        if (v >= n || j >= bones.size())
            return false;
        skin[v].weight[slot] = static_cast<float>(w / double(kWeightSteps));
        skin[v].boneIndex[slot] = static_cast<std::int32_t>(bones[j++]);
        sum += w;
        if (sum >= kWeightSteps)
        {
            ++v;
            slot = 0;
            sum = 0;
        }
        else if (slot == 2)
        {
            if (j >= bones.size())
                return false;
            skin[v].weight[3] = static_cast<float>((kWeightSteps - sum) / double(kWeightSteps));
            skin[v].boneIndex[3] = static_cast<std::int32_t>(bones[j++]);
            ++v;
            slot = 0;
            sum = 0;
        }
        else
        {
            ++slot;
        }
    }
    return true;
}

bool Decode(const CompressedMesh& cm, DecodedMesh& out)
{
    if (!cm.IsConsistent())
        return false;
    const std::uint32_t n = cm.m_Vertices.m_NumItems / 3;
    if (n > kMeshMaxVertexCount)
        return false;
    out.vertexCount = n;

    out.indices.resize(cm.m_Triangles.m_NumItems);
    if (!cm.m_Triangles.DecodeInts16(out.indices.data()))
        return false;
    for (std::uint16_t index : out.indices)
        if (index >= n)
            return false;

    if (cm.m_Vertices.m_NumItems != 0)
    {
        out.channels |= 1u << kShaderChannelVertex;
        out.positions.resize(3ull * n);
        if (!cm.m_Vertices.DecodeFloats(out.positions.data(), 3, 12, 0, -1))
            return false;
    }

    // Texture coordinates: the channels m_UVInfo names, or (older data) one or two sets of two.
    std::uint32_t uvInfo = cm.m_UVInfo;
    if (uvInfo == 0 && cm.m_UV.m_NumItems != 0)
    {
        if (cm.m_UV.m_NumItems != 2ull * n && cm.m_UV.m_NumItems != 4ull * n)
            return false;
        uvInfo = cm.m_UV.m_NumItems == 4ull * n ? 0x55 : 0x5;
    }
    if (cm.m_UV.m_NumItems != std::uint64_t(n) * UvDimensionSum(uvInfo))
        return false;
    out.uv.resize(cm.m_UV.m_NumItems);
    if (!out.uv.empty() && !cm.m_UV.DecodeFloats(out.uv.data(), 1, 4, 0, -1))
        return false;
    for (int k = 0; k < 4; ++k)
    {
        const std::uint32_t nibble = (uvInfo >> (4 * k)) & 0xF;
        if ((nibble & 4) == 0)
            continue;
        out.channels |= 1u << (kShaderChannelTexCoord0 + k);
        out.formats.formats[kShaderChannelTexCoord0 + k] =
            ChannelFormat{kChannelFormatFloat, static_cast<std::uint8_t>((nibble & 3) + 1)};
    }

    if (cm.m_Normals.m_NumItems != 0)
    {
        std::vector<float> pairs(2ull * n);
        std::vector<std::uint32_t> signs(n);
        if (!cm.m_Normals.DecodeFloats(pairs.data(), 2, 8, 0, -1) || !cm.m_NormalSigns.DecodeInts32(signs.data()))
            return false;
        out.channels |= 1u << kShaderChannelNormal;
        out.normals.resize(3ull * n);
        for (std::uint32_t v = 0; v < n; ++v)
            RebuildUnitVector(pairs[2 * v], pairs[2 * v + 1], signs[v] != 0, &out.normals[3 * v]);
    }
    if (cm.m_Tangents.m_NumItems != 0)
    {
        std::vector<float> pairs(2ull * n);
        std::vector<std::uint32_t> signs(2ull * n);
        if (!cm.m_Tangents.DecodeFloats(pairs.data(), 2, 8, 0, -1) || !cm.m_TangentSigns.DecodeInts32(signs.data()))
            return false;
        out.channels |= 1u << kShaderChannelTangent;
        out.tangents.resize(4ull * n);
        for (std::uint32_t v = 0; v < n; ++v)
        {
            RebuildUnitVector(pairs[2 * v], pairs[2 * v + 1], signs[2 * v] != 0, &out.tangents[4 * v]);
            out.tangents[4 * v + 3] = signs[2 * v + 1] != 0 ? 1.0f : -1.0f;
        }
    }
    if (cm.m_FloatColors.m_NumItems != 0)
    {
        out.colors.resize(4ull * n);
        if (!cm.m_FloatColors.DecodeFloats(out.colors.data(), 4, 16, 0, -1))
            return false;
        out.channels |= 1u << kShaderChannelColor;
        const float start = cm.m_FloatColors.m_Start;
        const bool outsideBytes = start < 0.0f || start + cm.m_FloatColors.m_Range > 1.0f;
        out.formats.formats[kShaderChannelColor] =
            outsideBytes ? ChannelFormat{kChannelFormatFloat, 4} : ChannelFormat{kChannelFormatColor, 4};
    }
    if (cm.m_Weights.m_NumItems != 0 && !DecodeSkin(cm, n, out.skin))
        return false;
    return true;
}

// Writes packed float values into a channel of the mesh's vertex data, converting to its format.
void WriteChannel(VertexData& vertices, int channel, const float* values, std::uint8_t dimension)
{
    CopyArrayToChannel(values, ChannelFormat{kChannelFormatFloat, dimension}, channel, vertices);
}
} // namespace

MeshCompressionBitCounts GetMeshCompressionBitCounts(int level)
{
    switch (level)
    {
    case 1: return {20, 10, 16, 8};
    case 2: return {16, 8, 10, 6};
    case 3: return {10, 6, 8, 4};
    default: return {-1, -1, -1, -1};
    }
}

bool CompressedMesh::IsConsistent() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const std::uint64_t n = m_Vertices.m_NumItems / 3;
    const bool normals = m_Normals.m_NumItems == 0 || (m_Normals.m_NumItems == 2 * n && m_NormalSigns.m_NumItems == n);
    const bool tangents =
        m_Tangents.m_NumItems == 0 || (m_Tangents.m_NumItems == 2 * n && m_TangentSigns.m_NumItems == 2 * n);
    const bool colors = m_FloatColors.m_NumItems == 0 || m_FloatColors.m_NumItems == 4 * n;
    // A vertex has at most four weights and four bone indices. A larger count, possible with zero
    // bits an item and no data, would only size the decoding buffers.
    const bool skin = m_Weights.m_NumItems <= 4 * n && m_BoneIndices.m_NumItems <= 4 * n;
    // Indices with zero bits are all 0 and need no data, so their count is backed by nothing; a
    // real mesh with more than one vertex never stores them so. Beyond four a vertex such a count
    // is damage, not a mesh.
    const bool triangles =
        m_Triangles.m_BitSize != 0 || m_Triangles.m_NumItems <= 4 * std::max<std::uint64_t>(n, 1);
    const bool packed = m_Vertices.IsWellFormed() && m_UV.IsWellFormed() && m_Normals.IsWellFormed() &&
                        m_Tangents.IsWellFormed() && m_Weights.IsWellFormed() && m_NormalSigns.IsWellFormed() &&
                        m_TangentSigns.IsWellFormed() && m_FloatColors.IsWellFormed() &&
                        m_BoneIndices.IsWellFormed() && m_Triangles.IsWellFormed();
    return normals && tangents && colors && skin && triangles && packed;
}

void CompressMeshData(CompressedMesh& out, Mesh& mesh, const MeshCompressionBitCounts& bits)
{
    const std::uint32_t n = mesh.GetVertexCount();
    const VertexData& vertices = mesh.GetVertexData();
    std::vector<float> values;
    if (mesh.HasChannel(kShaderChannelVertex) && vertices.GetDataPtr() != nullptr)
    {
        values.resize(3ull * n);
        mesh.GetVertices(reinterpret_cast<Vector3f*>(values.data()));
        out.m_Vertices.EncodeFloats(values.data(), 3, 12, static_cast<int>(n), bits.vertex, false);
    }
    const SharedMeshData& data = mesh.GetMeshData();
    out.m_Triangles.EncodeInts16(reinterpret_cast<const std::uint16_t*>(data.m_IndexBuffer.data()),
                                 static_cast<int>(data.m_IndexBuffer.size() / 2));

    std::uint32_t dimensionSum = 0;
    for (int k = 0; k < 4; ++k)
    {
        const std::uint8_t d = vertices.GetChannel(kShaderChannelTexCoord0 + k).dimension;
        if (d == 0)
            continue;
        out.m_UVInfo |= ((d - 1u) | 4u) << (4 * k);
        dimensionSum += d;
    }
    if (dimensionSum != 0 && n != 0 && vertices.GetDataPtr() != nullptr)
    {
        values.assign(std::size_t(n) * dimensionSum, 0.0f);
        std::size_t at = 0;
        for (int k = 0; k < 4; ++k)
        {
            const std::uint8_t d = vertices.GetChannel(kShaderChannelTexCoord0 + k).dimension;
            if (d == 0)
                continue;
            mesh.GetUv(k, values.data() + at, d);
            at += std::size_t(n) * d;
        }
        out.m_UV.EncodeFloats(values.data(), static_cast<int>(values.size()), 4, 1, bits.uv, true);
    }

    std::vector<std::uint32_t> signs;
    if (mesh.HasChannel(kShaderChannelNormal) && vertices.GetDataPtr() != nullptr)
    {
        std::vector<Vector3f> normals(n);
        mesh.GetNormals(normals.data());
        values.resize(2ull * n);
        signs.resize(n);
        for (std::uint32_t v = 0; v < n; ++v)
        {
            values[2 * v] = normals[v].x;
            values[2 * v + 1] = normals[v].y;
            signs[v] = normals[v].z > 0 ? 1 : 0;
        }
        out.m_Normals.EncodeFloats(values.data(), 2, 8, static_cast<int>(n), bits.normal, false);
        out.m_NormalSigns.EncodeInts32(signs.data(), static_cast<int>(n));
    }
    if (mesh.HasChannel(kShaderChannelTangent) && vertices.GetDataPtr() != nullptr)
    {
        std::vector<float> tangents(4ull * n);
        mesh.GetTangents(tangents.data());
        values.resize(2ull * n);
        signs.resize(2ull * n);
        for (std::uint32_t v = 0; v < n; ++v)
        {
            values[2 * v] = tangents[4 * v];
            values[2 * v + 1] = tangents[4 * v + 1];
            signs[2 * v] = tangents[4 * v + 2] > 0 ? 1 : 0;
            signs[2 * v + 1] = tangents[4 * v + 3] > 0 ? 1 : 0;
        }
        out.m_Tangents.EncodeFloats(values.data(), 2, 8, static_cast<int>(n), bits.normal, false);
        out.m_TangentSigns.EncodeInts32(signs.data(), static_cast<int>(2 * n));
    }
    if (mesh.HasChannel(kShaderChannelColor) && vertices.GetDataPtr() != nullptr)
    {
        values.resize(4ull * n);
        mesh.GetColors(values.data());
        out.m_FloatColors.EncodeFloats(values.data(), 4, 16, static_cast<int>(n), bits.color, false);
    }

    if (!data.m_Skin.empty())
    {
        std::vector<std::uint32_t> weights;
        std::vector<std::uint32_t> bones;
        for (const BoneWeights4& skin : data.m_Skin)
        {
            // A NaN weight counts as present.
            const int last = !(skin.weight[3] == 0) ? 3 : !(skin.weight[2] == 0) ? 2 : !(skin.weight[1] == 0) ? 1 : 0;
            std::uint32_t sum = 0;
            for (int j = 0; j < 3; ++j)
            {
                const float scaled = skin.weight[j] * float(kWeightSteps);
                const std::uint32_t q = scaled > 0 ? static_cast<std::uint32_t>(scaled) : 0;
                weights.push_back(q);
                bones.push_back(static_cast<std::uint32_t>(skin.boneIndex[j]));
                sum += q;
                if (j >= last || sum > kWeightSteps - 1)
                    break;
            }
            if (last == 3 && sum <= kWeightSteps - 1)
                bones.push_back(static_cast<std::uint32_t>(skin.boneIndex[3]));
            else if (last < 3 && sum <= kWeightSteps - 1)
                weights.back() += kWeightSteps - sum;
        }
        out.m_Weights.EncodeInts32(weights.data(), static_cast<int>(weights.size()));
        out.m_BoneIndices.EncodeInts32(bones.data(), static_cast<int>(bones.size()));
    }
}

bool DecompressMeshData(const CompressedMesh& compressed, Mesh& mesh)
{
    DecodedMesh decoded;
    if (!Decode(compressed, decoded))
    {
        ErrorStringObject("Corrupt compressed mesh", mesh.GetInstanceID());
        return false;
    }
    SharedMeshData& data = mesh.GetWritableMeshData();
    const std::uint32_t n = decoded.vertexCount;
    if (!mesh.ResizeVerticesWithFormats(n, decoded.channels, decoded.channels, decoded.formats))
        return false;
    VertexData& vertices = data.m_VertexData;
    if (!decoded.positions.empty())
        WriteChannel(vertices, kShaderChannelVertex, decoded.positions.data(), 3);
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int channel = kShaderChannelTexCoord0 + k;
        const std::uint8_t d = vertices.GetChannel(channel).dimension;
        if (d == 0)
            continue;
        WriteChannel(vertices, channel, decoded.uv.data() + at, d);
        at += std::size_t(n) * d;
    }
    if (!decoded.normals.empty())
        WriteChannel(vertices, kShaderChannelNormal, decoded.normals.data(), 3);
    if (!decoded.tangents.empty())
        WriteChannel(vertices, kShaderChannelTangent, decoded.tangents.data(), 4);
    // Float to byte colours clamp and round as the channel conversion does.
    if (!decoded.colors.empty())
        WriteChannel(vertices, kShaderChannelColor, decoded.colors.data(), 4);
    data.m_IndexBuffer.clear();
    if (!decoded.indices.empty())
    {
        const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(decoded.indices.data());
        data.m_IndexBuffer.assign(bytes, bytes + 2 * decoded.indices.size());
    }
    data.m_Skin.clear();
    if (!decoded.skin.empty())
        data.m_Skin.assign(decoded.skin.data(), decoded.skin.data() + decoded.skin.size());
    return true;
}
