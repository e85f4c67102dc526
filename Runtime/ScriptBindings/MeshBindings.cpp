#include "Runtime/ScriptBindings/MeshBindings.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/MeshScripting.h"
#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombine.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingListFields.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kAwakeFromScript = 4;
constexpr int kColorFormat = 2; // the managed side's byte-colour channel type

// The managed elements of the combine arrays, as the managed structs lay them out.
struct ManagedCombineInstance
{
    std::int32_t meshInstanceID;
    std::int32_t subMeshIndex;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset;
    Vector4f realtimeLightmapScaleOffset;
};
static_assert(sizeof(ManagedCombineInstance) == 104);

struct ManagedBatchedMeshInstance
{
    std::int32_t meshInstanceID;
    std::int32_t rendererInstanceID;
    std::int32_t additionalVertexStreamsMeshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset;
    Vector4f realtimeLightmapScaleOffset;
};
static_assert(sizeof(ManagedBatchedMeshInstance) == 108);

struct ManagedBatchedSubMeshInstance
{
    std::int32_t meshInstanceID;
    std::int32_t vertexOffset;
    std::int32_t gameObjectInstanceID;
    std::int32_t subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ManagedBatchedSubMeshInstance) == 80);

Mesh& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<Mesh>(self);
}

// The mesh behind an instance ID: only a Mesh is one (another class gives null).
Mesh* MeshForInstanceID(std::int32_t id)
{
    return id != 0 ? static_cast<Mesh*>(InstanceIDToObjectOfType(id, TypeOf<Mesh>())) : nullptr;
}

template <class T>
const T* Elements(ScriptingArrayPtr array)
{
    return GetArrayLength(array) != 0 ? static_cast<const T*>(GetScriptingArrayFirstElementAddress(array)) : nullptr;
}

Mesh* ProduceScriptMesh()
{
    Mesh* mesh = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        RaiseInvalidOperationException("The %s could not be made", "mesh");
    mesh->Reset();
    return mesh;
}

// The item array of a managed List (its layout into fields); ArgumentException for another object.
MonoArray* ListItems(ScriptingObjectPtr list, CorlibListFields& fields, const char* refusal)
{
    if (!FindCorlibListFields(list, fields))
        RaiseArgumentException("%s", refusal);
    MonoArray* items = nullptr;
    mono_field_get_value(list, fields.items, &items);
    return items;
}

void CheckChannelForScript(int channel)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        RaiseArgumentException("Mesh channel %d is not a channel (0 to 7)", channel);
}

void RaiseIfBlendShapeError(const char* error)
{
    if (error != nullptr)
        RaiseArgumentException("%s", error);
}

BlendShapeDeltas DeltasOf(ScriptingArrayPtr array)
{
    return BlendShapeDeltas{array != nullptr ? Elements<Vector3f>(array) : nullptr, GetArrayLength(array)};
}

BlendShapeDeltasOut DeltasOutOf(ScriptingArrayPtr array)
{
    return BlendShapeDeltasOut{array != nullptr && GetArrayLength(array) != 0
                                   ? static_cast<Vector3f*>(GetScriptingArrayFirstElementAddress(array))
                                   : nullptr,
                               GetArrayLength(array)};
}

void CheckSubMeshForScript(Mesh& mesh, int subMesh)
{
    if (static_cast<std::uint32_t>(subMesh) >= mesh.GetSubMeshCount())
        RaiseIndexOutOfRangeException("Submesh index (%d) is out of bounds (0-%d)", subMesh,
                                      static_cast<int>(mesh.GetSubMeshCount()) - 1);
}

// The mesh's device buffers for its own channels; self null raises "(null)".
MeshBuffers DrawBuffersOf(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(GetScriptingWrapperNativePointer(self));
    Mesh& mesh = Self(self);
    MeshBuffers buffers = {};
    mesh.GetMeshBuffers(buffers, mesh.GetAvailableChannels(), nullptr, false);
    return buffers;
}

// CombineInstanceHelper and StaticBatchingHelper.
ScriptingObjectPtr CombineInstanceHelper_GetMesh(int instanceID)
{
    return ScriptingWrapperForObject(MeshForInstanceID(instanceID));
}

ScriptingObjectPtr StaticBatchingHelper_InternalCombineVertices(ScriptingArrayPtr meshes, ScriptingStringPtr name)
{
    core::string meshName(kMemTempAlloc);
    ScriptingStringToEngineString(meshName, name);
    CombineInstances inputs(kMemTempAlloc);
    const std::uint32_t count = GetArrayLength(meshes);
    if (!inputs.resize(count))
        RaiseInvalidOperationException("The %s could not be made", "combine inputs");
    const ManagedBatchedMeshInstance* managed = Elements<ManagedBatchedMeshInstance>(meshes);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        inputs[i] = CombineInstance();
        inputs[i].mesh = MeshForInstanceID(managed[i].meshInstanceID);
        inputs[i].additionalStreamsMesh = MeshForInstanceID(managed[i].additionalVertexStreamsMeshInstanceID);
        inputs[i].transform = managed[i].transform;
        inputs[i].lightmapScaleOffset = managed[i].lightmapScaleOffset;
        inputs[i].realtimeLightmapScaleOffset = managed[i].realtimeLightmapScaleOffset;
    }
    Mesh* combined = ProduceScriptMesh();
    combined->AwakeFromLoad(0);
    CombineMeshVertices(inputs, meshName, *combined, true);
    return ScriptingWrapperForObject(combined);
}

void StaticBatchingHelper_InternalCombineIndices(ScriptingArrayPtr subMeshes, ScriptingObjectPtr combinedMesh)
{
    Mesh& combined = ScriptingObjectArgument<Mesh>(combinedMesh);
    CombineInstances inputs(kMemTempAlloc);
    const std::uint32_t count = GetArrayLength(subMeshes);
    if (!inputs.resize(count))
        RaiseInvalidOperationException("The %s could not be made", "combine inputs");
    const ManagedBatchedSubMeshInstance* managed = Elements<ManagedBatchedSubMeshInstance>(subMeshes);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        inputs[i] = CombineInstance();
        inputs[i].mesh = MeshForInstanceID(managed[i].meshInstanceID);
        inputs[i].vertexOffset = managed[i].vertexOffset;
        inputs[i].subMeshIndex = managed[i].subMeshIndex;
        inputs[i].transform = managed[i].transform;
    }
    CombineMeshIndices(inputs, combined, false, true);
    combined.SetIsReadable(false);
    combined.SetKeepIndices(true);
    combined.AwakeFromLoad(0);
}

// Mesh: creation, flags and messages.
void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(self);
    Mesh* mesh = ProduceScriptMesh();
    CreateScriptingWrapperForObject(self, mesh);
    mesh->AwakeFromLoad(kAwakeFromScript);
}

void Mesh_Clear(ScriptingObjectPtr self, bool keepVertexLayout)
{
    Self(self).Clear(keepVertexLayout);
}

bool Mesh_get_isReadable(ScriptingObjectPtr self)
{
    return Self(self).GetIsReadable();
}

void Mesh_PrintErrorCantAccessMesh(ScriptingObjectPtr self, int channel)
{
    Mesh& mesh = Self(self);
    CheckChannelForScript(channel);
    ErrorStringObject(FormatString("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be "
                                   "enabled in import settings)",
                                   kShaderChannelScriptNames[channel], mesh.GetName())
                          .c_str(),
                      mesh.GetInstanceID());
}

void Mesh_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self)
{
    Mesh& mesh = Self(self);
    ErrorStringObject(FormatString("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be "
                                   "enabled in import settings)",
                                   "triangles/indices", mesh.GetName())
                          .c_str(),
                      mesh.GetInstanceID());
}

InstanceID IDOfOptionalSelf(ScriptingObjectPtr self)
{
    Mesh* mesh = ScriptingOptionalObject<Mesh>(self);
    return mesh != nullptr ? mesh->GetInstanceID() : 0;
}

void Mesh_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self)
{
    ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", IDOfOptionalSelf(self));
}

void Mesh_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self)
{
    ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", IDOfOptionalSelf(self));
}

// Channels.
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int channel, int format, int dimension,
                                 ScriptingArrayPtr values, int count)
{
    MeshScripting::SetArrayForChannel(Self(self), channel, format == kColorFormat, dimension, values, count);
}

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int channel, int format, int dimension)
{
    return MeshScripting::GetAllocArrayFromChannel(Self(self), channel, format == kColorFormat, dimension);
}

void Mesh_GetArrayFromChannelImpl(ScriptingObjectPtr self, int channel, int format, int dimension,
                                  ScriptingArrayPtr values)
{
    MeshScripting::GetArrayFromChannel(Self(self), channel, format == kColorFormat, dimension, values);
}

bool Mesh_HasChannel(ScriptingObjectPtr self, int channel)
{
    Mesh& mesh = Self(self);
    if (channel == -1)
        return false;
    CheckChannelForScript(channel);
    return mesh.GetVertexData().GetChannel(channel).dimension != 0;
}

// The list's count, no larger than its item array holds.
void Mesh_ResizeList(ScriptingObjectPtr list, int size)
{
    if (list == nullptr)
        RaiseArgumentNullException("list");
    CorlibListFields fields;
    MonoArray* items = ListItems(list, fields, "The values go into a List");
    const int room = items != nullptr ? static_cast<int>(GetArrayLength(items)) : 0;
    const int clamped = size < 0 ? 0 : size > room ? room : size;
    mono_field_set_value(list, fields.size, const_cast<int*>(&clamped));
}

ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    CorlibListFields fields;
    return ListItems(list, fields, "The values come from a List");
}

// Triangles and indices.
ScriptingArrayPtr Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int subMesh)
{
    return MeshScripting::GetTriangles(Self(self), subMesh);
}

// The sub-mesh's triangles or indices into the caller's List<int>.
template <auto Get>
void FillIndexList(ScriptingObjectPtr self, ScriptingObjectPtr list, int subMesh)
{
    Mesh& mesh = Self(self);
    dynamic_array<std::uint32_t> values(kMemTempAlloc);
    (mesh.*Get)(values, subMesh);
    FillCorlibList(list, GetCorlibScriptingClasses().int32, 4, values.data(), static_cast<std::uint32_t>(values.size()));
}

void Mesh_GetTrianglesNonAllocImpl(ScriptingObjectPtr self, ScriptingObjectPtr list, int subMesh)
{
    FillIndexList<&Mesh::GetTriangles>(self, list, subMesh);
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int subMesh)
{
    return MeshScripting::GetIndices(Self(self), subMesh);
}

void Mesh_GetIndicesNonAllocImpl(ScriptingObjectPtr self, ScriptingObjectPtr list, int subMesh)
{
    FillIndexList<&Mesh::GetIndices>(self, list, subMesh);
}

void Mesh_SetTrianglesImpl(ScriptingObjectPtr self, int subMesh, ScriptingArrayPtr values, int count,
                           bool calculateBounds)
{
    MeshScripting::SetIndices(Self(self), subMesh, kMeshTopologyTriangles, values, count, calculateBounds);
}

void Mesh_SetIndicesImpl(ScriptingObjectPtr self, int subMesh, int topology, ScriptingArrayPtr values, int count,
                         bool calculateBounds)
{
    MeshScripting::SetIndices(Self(self), subMesh, topology, values, count, calculateBounds);
}

// Blend shapes.
int Mesh_get_blendShapeCount(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetBlendShapeData().channels.size());
}

void Mesh_ClearBlendShapes(ScriptingObjectPtr self)
{
    Self(self).GetWritableBlendShapeData().Clear();
}

ScriptingStringPtr Mesh_GetBlendShapeName(ScriptingObjectPtr self, int shapeIndex)
{
    const BlendShapeData& shapes = Self(self).GetBlendShapeData();
    RaiseIfBlendShapeError(CheckBlendShapeIndex(shapes, shapeIndex));
    return EngineStringToScriptingString(shapes.GetChannelName(shapeIndex));
}

int Mesh_GetBlendShapeFrameCount(ScriptingObjectPtr self, int shapeIndex)
{
    const BlendShapeData& shapes = Self(self).GetBlendShapeData();
    RaiseIfBlendShapeError(CheckBlendShapeIndex(shapes, shapeIndex));
    return shapes.channels[shapeIndex].frameCount;
}

float Mesh_GetBlendShapeFrameWeight(ScriptingObjectPtr self, int shapeIndex, int frameIndex)
{
    const BlendShapeData& shapes = Self(self).GetBlendShapeData();
    RaiseIfBlendShapeError(CheckBlendShapeFrameIndex(shapes, shapeIndex, frameIndex));
    const std::size_t frame = static_cast<std::size_t>(shapes.channels[shapeIndex].frameIndex) + frameIndex;
    return frame < shapes.fullWeights.size() ? shapes.fullWeights[frame] : 0.0f;
}

void Mesh_GetBlendShapeFrameVertices(ScriptingObjectPtr self, int shapeIndex, int frameIndex,
                                     ScriptingArrayPtr deltaVertices, ScriptingArrayPtr deltaNormals,
                                     ScriptingArrayPtr deltaTangents)
{
    Mesh& mesh = Self(self);
    RaiseIfBlendShapeError(GetBlendShapeFrameVertices(mesh, shapeIndex, frameIndex, DeltasOutOf(deltaVertices),
                                                      DeltasOutOf(deltaNormals), DeltasOutOf(deltaTangents)));
}

void Mesh_AddBlendShapeFrame(ScriptingObjectPtr self, ScriptingStringPtr shapeName, float frameWeight,
                             ScriptingArrayPtr deltaVertices, ScriptingArrayPtr deltaNormals,
                             ScriptingArrayPtr deltaTangents)
{
    Mesh& mesh = Self(self);
    core::string name(kMemTempAlloc);
    ScriptingStringToEngineString(name, shapeName);
    RaiseIfBlendShapeError(AddBlendShape(mesh, name, DeltasOf(deltaVertices), DeltasOf(deltaNormals),
                                         DeltasOf(deltaTangents), frameWeight));
}

int Mesh_GetBlendShapeIndex(ScriptingObjectPtr self, ScriptingStringPtr shapeName)
{
    Mesh& mesh = Self(self);
    core::string name(kMemTempAlloc);
    ScriptingStringToEngineString(name, shapeName);
    return mesh.GetBlendShapeData().GetChannelIndex(name.c_str());
}

// Device buffers.
int Mesh_get_vertexBufferCount(ScriptingObjectPtr self)
{
    return DrawBuffersOf(self).vertexStreamCount;
}

void Mesh_GetNativeVertexBufferPtr(ScriptingObjectPtr self, int bufferIndex, void** out)
{
    const MeshBuffers buffers = DrawBuffersOf(self);
    if (bufferIndex < 0 || bufferIndex >= buffers.vertexStreamCount)
        RaiseMoxelException("Invalid buffer index - got %i, should be [0,%i)", bufferIndex, buffers.vertexStreamCount);
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    *out = device != nullptr ? device->GetNativeVertexBufferPointer(buffers.vertexStreams[bufferIndex].buffer) : nullptr;
}

void Mesh_GetNativeIndexBufferPtr(ScriptingObjectPtr self, void** out)
{
    const MeshBuffers buffers = DrawBuffersOf(self);
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    *out = device != nullptr && buffers.indexBuffer != nullptr ? device->GetNativeIndexBufferPointer(buffers.indexBuffer)
                                                               : nullptr;
}

// Bounds and recalculation.
void Mesh_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out)
{
    *out = Self(self).GetLocalAABB();
}

void Mesh_INTERNAL_set_bounds(ScriptingObjectPtr self, const AABB* value)
{
    Self(self).SetBounds(*value);
}

// Readable meshes run the operation; others log "Not allowed to call <what>() on mesh '<name>'".
template <void (Mesh::*Operation)()>
void IfReadable(ScriptingObjectPtr self, const char* what)
{
    Mesh& mesh = Self(self);
    if (mesh.GetIsReadable())
        (mesh.*Operation)();
    else
        ErrorStringObject(FormatString("Not allowed to call %s() on mesh '%s'", what, mesh.GetName()).c_str(),
                          mesh.GetInstanceID());
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    IfReadable<&Mesh::RecalculateBounds>(self, "RecalculateBounds");
}

void Mesh_RecalculateNormals(ScriptingObjectPtr self)
{
    IfReadable<&Mesh::RecalculateNormals>(self, "RecalculateNormals");
}

void Mesh_RecalculateTangents(ScriptingObjectPtr self)
{
    IfReadable<&Mesh::RecalculateTangents>(self, "RecalculateTangents");
}

void Mesh_Optimize(ScriptingObjectPtr) {}

// Sub-meshes.
int Mesh_GetTopology(ScriptingObjectPtr self, int subMesh)
{
    Mesh& mesh = Self(self);
    if (static_cast<std::uint32_t>(subMesh) >= mesh.GetSubMeshCount())
    {
        ErrorStringObject("Failed getting topology. Submesh index is out of bounds.", mesh.GetInstanceID());
        return 0;
    }
    return mesh.GetSubMesh(subMesh).topology;
}

int Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetVertexCount());
}

int Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetSubMeshCount());
}

void Mesh_set_subMeshCount(ScriptingObjectPtr self, int count)
{
    Mesh& mesh = Self(self);
    if (count < 0)
    {
        ErrorStringObject("subMeshCount can't be set to negative value", mesh.GetInstanceID());
        return;
    }
    mesh.SetSubMeshCount(static_cast<std::uint32_t>(count), true);
}

std::uint32_t Mesh_GetIndexStart(ScriptingObjectPtr self, int subMesh)
{
    Mesh& mesh = Self(self);
    CheckSubMeshForScript(mesh, subMesh);
    return mesh.GetSubMesh(subMesh).firstByte / 2;
}

std::uint32_t Mesh_GetIndexCount(ScriptingObjectPtr self, int subMesh)
{
    Mesh& mesh = Self(self);
    CheckSubMeshForScript(mesh, subMesh);
    return mesh.GetSubMesh(subMesh).indexCount;
}

void Mesh_CombineMeshes(ScriptingObjectPtr self, ScriptingArrayPtr combine, bool mergeSubMeshes, bool useMatrices,
                        bool hasLightmapData)
{
    CombineInstances inputs(kMemTempAlloc);
    const std::uint32_t count = GetArrayLength(combine);
    if (!inputs.resize(count))
        RaiseInvalidOperationException("The %s could not be made", "combine inputs");
    const ManagedCombineInstance* managed = Elements<ManagedCombineInstance>(combine);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        inputs[i] = CombineInstance();
        inputs[i].transform = managed[i].transform;
        inputs[i].subMeshIndex = managed[i].subMeshIndex;
        inputs[i].mesh = MeshForInstanceID(managed[i].meshInstanceID);
        if (hasLightmapData)
        {
            inputs[i].lightmapScaleOffset = managed[i].lightmapScaleOffset;
            inputs[i].realtimeLightmapScaleOffset = managed[i].realtimeLightmapScaleOffset;
        }
    }
    CombineMeshes(inputs, Self(self), mergeSubMeshes, useMatrices);
}

// Skinning data.
ScriptingArrayPtr Mesh_get_boneWeights(ScriptingObjectPtr self)
{
    const dynamic_array<BoneWeights4>& skin = Self(self).GetMeshData().m_Skin;
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClasses()->boneWeight, sizeof(BoneWeights4),
                                                static_cast<std::uint32_t>(skin.size()));
    if (array != nullptr && !skin.empty())
        std::memcpy(GetScriptingArrayFirstElementAddress(array), skin.data(), sizeof(BoneWeights4) * skin.size());
    return array;
}

void Mesh_set_boneWeights(ScriptingObjectPtr self, ScriptingArrayPtr weights)
{
    Self(self).SetBoneWeights(Elements<BoneWeights4>(weights), static_cast<int>(GetArrayLength(weights)));
}

void Mesh_GetBoneWeightsNonAllocImpl(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    const dynamic_array<BoneWeights4>& skin = Self(self).GetMeshData().m_Skin;
    FillCorlibList(list, GetCommonScriptingClasses()->boneWeight, sizeof(BoneWeights4), skin.data(),
             static_cast<std::uint32_t>(skin.size()));
}

ScriptingArrayPtr Mesh_get_bindposes(ScriptingObjectPtr self)
{
    const dynamic_array<Matrix4x4f>& poses = Self(self).GetBindposes();
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClasses()->matrix4x4, sizeof(Matrix4x4f),
                                                static_cast<std::uint32_t>(poses.size()));
    if (array != nullptr && !poses.empty())
        std::memcpy(GetScriptingArrayFirstElementAddress(array), poses.data(), sizeof(Matrix4x4f) * poses.size());
    return array;
}

void Mesh_set_bindposes(ScriptingObjectPtr self, ScriptingArrayPtr poses)
{
    Self(self).SetBindposes(Elements<Matrix4x4f>(poses), static_cast<int>(GetArrayLength(poses)));
}

int Mesh_GetBindposeCount(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetBindposes().size());
}

void Mesh_GetBindposesNonAllocImpl(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    const dynamic_array<Matrix4x4f>& poses = Self(self).GetBindposes();
    FillCorlibList(list, GetCommonScriptingClasses()->matrix4x4, sizeof(Matrix4x4f), poses.data(),
             static_cast<std::uint32_t>(poses.size()));
}

// Device copy.
void Mesh_MarkDynamic(ScriptingObjectPtr self)
{
    Mesh& mesh = Self(self);
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}

void Mesh_UploadMeshData(ScriptingObjectPtr self, bool markNoLongerReadable)
{
    Mesh& mesh = Self(self);
    if (mesh.GetIsReadable())
        mesh.UploadAndReleaseCpuData(markNoLongerReadable);
}

#define MESH_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.Mesh::" name, native)

const ScriptingInternalCall kMeshCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CombineInstanceHelper::GetMesh", CombineInstanceHelper_GetMesh),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.StaticBatchingHelper::InternalCombineVertices",
                            StaticBatchingHelper_InternalCombineVertices),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.StaticBatchingHelper::InternalCombineIndices",
                            StaticBatchingHelper_InternalCombineIndices),
    MESH_CALL("Internal_Create", Mesh_Internal_Create),
    MESH_CALL("Clear", Mesh_Clear),
    MESH_CALL("get_isReadable", Mesh_get_isReadable),
    MESH_CALL("get_canAccess", Mesh_get_isReadable),
    MESH_CALL("PrintErrorCantAccessMesh", Mesh_PrintErrorCantAccessMesh),
    MESH_CALL("PrintErrorCantAccessMeshForIndices", Mesh_PrintErrorCantAccessMeshForIndices),
    MESH_CALL("PrintErrorBadSubmeshIndexTriangles", Mesh_PrintErrorBadSubmeshIndexTriangles),
    MESH_CALL("PrintErrorBadSubmeshIndexIndices", Mesh_PrintErrorBadSubmeshIndexIndices),
    MESH_CALL("SetArrayForChannelImpl", Mesh_SetArrayForChannelImpl),
    MESH_CALL("GetAllocArrayFromChannelImpl", Mesh_GetAllocArrayFromChannelImpl),
    MESH_CALL("GetArrayFromChannelImpl", Mesh_GetArrayFromChannelImpl),
    MESH_CALL("HasChannel", Mesh_HasChannel),
    MESH_CALL("ResizeList", Mesh_ResizeList),
    MESH_CALL("ExtractArrayFromList", Mesh_ExtractArrayFromList),
    MESH_CALL("GetTrianglesImpl", Mesh_GetTrianglesImpl),
    MESH_CALL("GetTrianglesNonAllocImpl", Mesh_GetTrianglesNonAllocImpl),
    MESH_CALL("GetIndicesImpl", Mesh_GetIndicesImpl),
    MESH_CALL("GetIndicesNonAllocImpl", Mesh_GetIndicesNonAllocImpl),
    MESH_CALL("SetTrianglesImpl", Mesh_SetTrianglesImpl),
    MESH_CALL("SetIndicesImpl", Mesh_SetIndicesImpl),
    MESH_CALL("get_blendShapeCount", Mesh_get_blendShapeCount),
    MESH_CALL("ClearBlendShapes", Mesh_ClearBlendShapes),
    MESH_CALL("GetBlendShapeName", Mesh_GetBlendShapeName),
    MESH_CALL("GetBlendShapeFrameCount", Mesh_GetBlendShapeFrameCount),
    MESH_CALL("GetBlendShapeFrameWeight", Mesh_GetBlendShapeFrameWeight),
    MESH_CALL("GetBlendShapeFrameVertices", Mesh_GetBlendShapeFrameVertices),
    MESH_CALL("AddBlendShapeFrame", Mesh_AddBlendShapeFrame),
    MESH_CALL("get_vertexBufferCount", Mesh_get_vertexBufferCount),
    MESH_CALL("INTERNAL_CALL_GetNativeVertexBufferPtr", Mesh_GetNativeVertexBufferPtr),
    MESH_CALL("INTERNAL_CALL_GetNativeIndexBufferPtr", Mesh_GetNativeIndexBufferPtr),
    MESH_CALL("INTERNAL_get_bounds", Mesh_INTERNAL_get_bounds),
    MESH_CALL("INTERNAL_set_bounds", Mesh_INTERNAL_set_bounds),
    MESH_CALL("RecalculateBounds", Mesh_RecalculateBounds),
    MESH_CALL("RecalculateNormals", Mesh_RecalculateNormals),
    MESH_CALL("RecalculateTangents", Mesh_RecalculateTangents),
    MESH_CALL("Optimize", Mesh_Optimize),
    MESH_CALL("GetTopology", Mesh_GetTopology),
    MESH_CALL("get_vertexCount", Mesh_get_vertexCount),
    MESH_CALL("get_subMeshCount", Mesh_get_subMeshCount),
    MESH_CALL("set_subMeshCount", Mesh_set_subMeshCount),
    MESH_CALL("GetIndexStart", Mesh_GetIndexStart),
    MESH_CALL("GetIndexCount", Mesh_GetIndexCount),
    MESH_CALL("CombineMeshes", Mesh_CombineMeshes),
    MESH_CALL("get_boneWeights", Mesh_get_boneWeights),
    MESH_CALL("set_boneWeights", Mesh_set_boneWeights),
    MESH_CALL("GetBoneWeightsNonAllocImpl", Mesh_GetBoneWeightsNonAllocImpl),
    MESH_CALL("get_bindposes", Mesh_get_bindposes),
    MESH_CALL("set_bindposes", Mesh_set_bindposes),
    MESH_CALL("GetBindposeCount", Mesh_GetBindposeCount),
    MESH_CALL("GetBindposesNonAllocImpl", Mesh_GetBindposesNonAllocImpl),
    MESH_CALL("MarkDynamic", Mesh_MarkDynamic),
    MESH_CALL("UploadMeshData", Mesh_UploadMeshData),
    MESH_CALL("GetBlendShapeIndex", Mesh_GetBlendShapeIndex),
};
static_assert(sizeof(kMeshCalls) / sizeof(kMeshCalls[0]) == 56);
} // namespace

void RegisterMeshBindings()
{
    RegisterScriptingInternalCalls(kMeshCalls);
}
