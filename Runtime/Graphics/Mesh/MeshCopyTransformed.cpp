// Mesh::CopyTransformed: this mesh becomes a copy of another one's geometry with positions,
// normals and tangents moved by a matrix (text meshes place their generated geometry with it).

#include <cmath>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
constexpr float kMinimumLength = 0.00001f;

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > kMinimumLength ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}

bool IsFloatWithAtLeast(const VertexData& vertices, int channel, int components)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    return info.dimension >= components && info.format == kChannelFormatFloat;
}
} // namespace

bool Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& m)
{
    // A copy of the source's block: the source may be this mesh, or share its block with it.
    SharedMeshData* from = SharedMeshData::CreateCopy(source.GetMeshData());
    if (from == nullptr)
        return false;
    const VertexData& in = from->m_VertexData;
    const std::uint32_t n = in.GetVertexCount();
    const std::uint32_t channels = in.GetChannelMask();
    const std::uint8_t sourceColorOrder = source.GetMeshFlags() & kMeshColorsInDeviceOrder;
    const AABB sourceBounds = source.GetLocalAABB();

    SharedMeshData& data = GetWritableMeshData();
    VertexData& out = data.m_VertexData;
    bool ok = out.Resize(n, channels, out.GetChannelMask() & ~channels, in.GetStreamChannelMasks(),
                         in.GetChannelFormats());
    if (ok && n != 0)
    {
        dynamic_array<Vector3f> values(kMemTempAlloc);
        dynamic_array<Vector4f> tangents(kMemTempAlloc);
        const ChannelFormat float3 = {kChannelFormatFloat, 3};
        if ((channels & (1u << kShaderChannelVertex)) != 0 && values.resize(n) &&
            CopyChannelToArray(in, kShaderChannelVertex, float3, values.data()))
        {
            for (Vector3f& p : values)
                p = m.MultiplyPoint3(p);
            CopyArrayToChannel(values.data(), float3, kShaderChannelVertex, out);
        }
        if (IsFloatWithAtLeast(in, kShaderChannelNormal, 3) && IsFloatWithAtLeast(out, kShaderChannelNormal, 3) &&
            values.resize(n) && CopyChannelToArray(in, kShaderChannelNormal, float3, values.data()))
        {
            Matrix3x3f normalMatrix;
            normalMatrix.FromMatrix4x4(m);
            normalMatrix.InvertTranspose();
            for (Vector3f& normal : values)
                normal = NormalizedOrZero(normalMatrix.MultiplyVector3(normal));
            CopyArrayToChannel(values.data(), float3, kShaderChannelNormal, out);
        }
        const ChannelFormat float4 = {kChannelFormatFloat, 4};
        if (IsFloatWithAtLeast(in, kShaderChannelTangent, 4) && IsFloatWithAtLeast(out, kShaderChannelTangent, 4) &&
            tangents.resize(n) && CopyChannelToArray(in, kShaderChannelTangent, float4, tangents.data()))
        {
            for (Vector4f& t : tangents)
            {
                const Vector3f xyz = NormalizedOrZero(m.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
                t = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
            }
            CopyArrayToChannel(tangents.data(), float4, kShaderChannelTangent, out);
        }
        CopyVertexDataChannels(n, channels & 0x7Cu, in, out);
    }
    ok = ok && data.m_IndexBuffer.assign(from->m_IndexBuffer.begin(), from->m_IndexBuffer.end()) &&
         data.m_SubMeshes.assign(from->m_SubMeshes.begin(), from->m_SubMeshes.end()) &&
         data.m_Skin.assign(from->m_Skin.begin(), from->m_Skin.end());
    from->Release();
    m_MeshFlags = static_cast<std::uint8_t>((m_MeshFlags & ~kMeshColorsInDeviceOrder) | sourceColorOrder);
    m_LocalAABB = sourceBounds;
    InvalidateCollisionMeshes();
    SetChannelsDirty(channels, true);
    ClearSkinningCaches();
    return ok;
}
