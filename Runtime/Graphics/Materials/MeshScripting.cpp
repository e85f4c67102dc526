#include "Runtime/Graphics/Materials/MeshScripting.h"

#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace
{
constexpr int kScriptChannelCount = 8;

// The dimension the channel takes from script, checked; ArgumentException otherwise.
int CheckedDimension(int channel, bool colors32, int dimension)
{
    if (channel < 0 || channel >= kScriptChannelCount)
        RaiseArgumentException("Mesh channel %d is not a channel (0 to 7)", channel);
    if (channel == kShaderChannelColor)
        return colors32 ? 1 : 4;
    const bool uv = channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
    const int fixed = channel == kShaderChannelTangent ? 4 : 3;
    if ((uv && (dimension < 2 || dimension > 4)) || (!uv && dimension != fixed))
        RaiseArgumentException("Mesh channel %s does not take %d components", kShaderChannelScriptNames[channel],
                               dimension);
    return dimension;
}

ScriptingClassPtr ElementClass(int channel, bool colors32, int dimension)
{
    const CommonScriptingClasses& classes = *GetCommonScriptingClasses();
    if (channel == kShaderChannelColor)
        return colors32 ? classes.color32 : classes.color;
    return dimension == 2 ? classes.vector2 : dimension == 3 ? classes.vector3 : classes.vector4;
}

int ElementSize(int channel, bool colors32, int dimension)
{
    if (channel == kShaderChannelColor)
        return colors32 ? 4 : 16;
    return 4 * dimension;
}

// The channel into the first vertex-count elements of out (the array's storage).
void CopyChannel(Mesh& mesh, int channel, bool colors32, int dimension, void* out)
{
    if (channel == kShaderChannelColor)
    {
        if (colors32)
            mesh.GetColors32(static_cast<std::uint8_t*>(out));
        else
            mesh.GetColors(static_cast<float*>(out));
        return;
    }
    CopyChannelToArray(mesh.GetVertexData(), channel,
                       ChannelFormat{kChannelFormatFloat, static_cast<std::uint8_t>(dimension)}, out);
}

ScriptingArrayPtr NewIntArray(const dynamic_array<std::uint32_t>& values)
{
    ScriptingArrayPtr array = NewScriptingArray(GetCorlibScriptingClasses().int32, 4,
                                                static_cast<std::uint32_t>(values.size()));
    if (array != nullptr && !values.empty())
        std::memcpy(GetScriptingArrayFirstElementAddress(array), values.data(), 4 * values.size());
    return array;
}

void CheckCount(ScriptingArrayPtr values, int count)
{
    if (count < 0 || static_cast<std::uint32_t>(count) > GetArrayLength(values))
        RaiseArgumentException("The count %d lies outside the array of %u elements", count, GetArrayLength(values));
}
} // namespace

namespace MeshScripting
{
ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int channel, bool colors32, int dimension)
{
    dimension = CheckedDimension(channel, colors32, dimension);
    const std::uint32_t count = mesh.HasChannel(channel) ? mesh.GetVertexCount() : 0;
    ScriptingArrayPtr array =
        NewScriptingArray(ElementClass(channel, colors32, dimension), ElementSize(channel, colors32, dimension), count);
    if (array != nullptr && count != 0)
        CopyChannel(mesh, channel, colors32, dimension, GetScriptingArrayFirstElementAddress(array));
    return array;
}

void GetArrayFromChannel(Mesh& mesh, int channel, bool colors32, int dimension, ScriptingArrayPtr values)
{
    dimension = CheckedDimension(channel, colors32, dimension);
    RaiseNullReferenceIfNull(values);
    if (GetArrayLength(values) < mesh.GetVertexCount())
        RaiseArgumentException("The array of %u elements cannot hold the mesh's %u vertices", GetArrayLength(values),
                               mesh.GetVertexCount());
    if (mesh.HasChannel(channel) && mesh.GetVertexCount() != 0)
        CopyChannel(mesh, channel, colors32, dimension, GetScriptingArrayFirstElementAddress(values));
}

void SetArrayForChannel(Mesh& mesh, int channel, bool colors32, int dimension, ScriptingArrayPtr values, int count)
{
    dimension = CheckedDimension(channel, colors32, dimension);
    CheckCount(values, count);
    const void* data = count != 0 ? GetScriptingArrayFirstElementAddress(values) : nullptr;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    switch (channel)
    {
    case kShaderChannelVertex:
        mesh.SetVertices(static_cast<const Vector3f*>(data), n);
        break;
    case kShaderChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(data), n);
        break;
    case kShaderChannelColor:
        if (colors32)
            mesh.SetColors32(static_cast<const std::uint8_t*>(data), n);
        else
            mesh.SetColors(static_cast<const float*>(data), n);
        break;
    case kShaderChannelTangent:
        mesh.SetTangents(static_cast<const float*>(data), n);
        break;
    default:
        mesh.SetUv(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, n);
        break;
    }
}

ScriptingArrayPtr GetTriangles(Mesh& mesh, int subMesh)
{
    dynamic_array<std::uint32_t> triangles(kMemTempAlloc);
    if (subMesh == -1)
        mesh.GetAllTriangles(triangles);
    else
        mesh.GetTriangles(triangles, subMesh);
    return NewIntArray(triangles);
}

ScriptingArrayPtr GetIndices(Mesh& mesh, int subMesh)
{
    dynamic_array<std::uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, subMesh);
    return NewIntArray(indices);
}

void SetIndices(Mesh& mesh, int subMesh, int topology, ScriptingArrayPtr values, int count, bool calculateBounds)
{
    CheckCount(values, count);
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    const std::uint32_t* indices =
        count != 0 ? static_cast<const std::uint32_t*>(GetScriptingArrayFirstElementAddress(values)) : nullptr;
    mesh.SetIndices32(indices, count, subMesh, topology, calculateBounds);
}
} // namespace MeshScripting
