#pragma once
// The records of a command buffer's stream: one 32-bit command id at a multiple of 4, then its
// payload at the next multiple of 4 (of 8 for the payloads that begin with a pointer). Objects
// are named by instance ID (0 = none), shader properties by property-name id, compute buffers by
// their device ComputeBufferID (0 = none). The stream is in memory only: it holds pointers and is
// never stored or sent.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"

enum RenderCommandID : std::int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshInstanced = 4,
    kRenderCommandDrawMeshInstancedIndirect = 5,
    kRenderCommandSetComputeParam = 6,
    kRenderCommandSetComputeTextureParam = 7,
    kRenderCommandSetComputeBufferParam = 8,
    kRenderCommandDispatchCompute = 9,
    kRenderCommandCopyCounterValue = 10,
    kRenderCommandSetRenderTarget = 11,
    kRenderCommandSetRenderTargetMulti = 12,
    kRenderCommandSetViewport = 13,
    kRenderCommandCopyTexture = 14,
    kRenderCommandBlit = 15,
    kRenderCommandClearRenderTarget = 16,
    kRenderCommandGetTemporaryRT = 17,
    kRenderCommandReleaseTemporaryRT = 18,
    kRenderCommandSetGlobalFloat = 19,
    kRenderCommandSetGlobalVector = 20,
    kRenderCommandSetGlobalMatrix = 21,
    kRenderCommandSetGlobalTexture = 22,
    kRenderCommandSetGlobalBuffer = 23,
    kRenderCommandSetGlobalFloatArray = 24,
    kRenderCommandSetGlobalVectorArray = 25,
    kRenderCommandSetGlobalMatrixArray = 26,
    kRenderCommandSetShaderKeyword = 27,
    kRenderCommandSetViewProjectionMatrices = 28,
    kRenderCommandSetGlobalDepthBias = 29,
    kRenderCommandSetShadowSamplingMode = 30,
    kRenderCommandIssuePluginEvent = 31,
    kRenderCommandReserved32 = 32,
    kRenderCommandReserved33 = 33,
    kRenderCommandIssuePluginEventAndData = 34,
    kRenderCommandIssuePluginCustomBlit = 35,
    kRenderCommandCount = 36,
};

// BuiltinRenderTextureType values a RenderTargetRef's type may hold: 1 is the texture bound as
// colour target 0, 2..19 the current camera's built-in textures (2 its target, none meaning the
// back buffer); every other value names no built-in. Engine-made references use kRenderTargetTypeNone.
constexpr int kBuiltinRenderTextureTypeCount = 20;
constexpr int kRenderTargetTypeCurrentActive = 1;
constexpr int kRenderTargetTypeCameraTarget = 2;
constexpr int kRenderTargetTypeNone = 20;

// A render target named by a script: an object, a built-in texture or a temporary by name.
struct RenderTargetRef
{
    std::int32_t instanceID = 0;
    std::int32_t type = kRenderTargetTypeNone;
    std::int32_t nameID = -1;
};
static_assert(sizeof(RenderTargetRef) == 12);

namespace rendercommand
{
struct DrawRenderer
{
    std::int32_t rendererID;
    std::int32_t materialID;
    std::int16_t subMesh;
    std::int16_t pass;
};
struct DrawMesh
{
    Matrix4x4f matrix;
    std::int32_t meshID;
    std::int32_t materialID;
    std::int16_t subMesh;
    std::int16_t pass;
    std::int32_t sheet;
};
struct DrawProcedural
{
    Matrix4x4f matrix;
    std::int32_t materialID;
    std::int32_t pass;
    std::int32_t topology;
    std::int32_t vertexCount;
    std::int32_t instanceCount;
    std::int32_t sheet;
};
struct DrawProceduralIndirect
{
    Matrix4x4f matrix;
    std::int32_t materialID;
    std::int32_t pass;
    std::int32_t topology;
    std::uint32_t arguments;
    std::int32_t argumentsOffset;
    std::int32_t sheet;
};
struct DrawMeshInstanced
{
    std::int32_t meshID;
    std::int32_t materialID;
    std::int16_t subMesh;
    std::int16_t pass;
    std::int32_t sheet;
};
struct DrawMeshInstancedIndirect
{
    std::int32_t meshID;
    std::int32_t materialID;
    std::int16_t subMesh;
    std::int16_t pass;
    std::uint32_t arguments;
    std::int32_t argumentsOffset;
    std::int32_t sheet;
};
// Followed by byteCount value bytes.
struct SetComputeParam
{
    std::int32_t shaderID;
    std::int32_t name;
    std::int32_t byteCount;
};
struct SetComputeTextureParam
{
    std::int32_t shaderID;
    std::int32_t kernel;
    std::int32_t name;
    RenderTargetRef texture;
};
struct SetComputeBufferParam
{
    std::int32_t shaderID;
    std::int32_t kernel;
    std::int32_t name;
    std::uint32_t buffer;
};
struct DispatchCompute
{
    std::int32_t shaderID;
    std::int32_t kernel;
    std::int32_t groupsX;
    std::int32_t groupsY;
    std::int32_t groupsZ;
    std::uint32_t arguments; // 0: a direct dispatch
    std::int32_t argumentsOffset;
};
// The buffers are named by their ComputeBufferIDs, so that a buffer released after recording
// makes the command do nothing; the 8-aligned 24-byte layout of a pointer record is kept.
struct alignas(8) CopyCounterValue
{
    std::uint32_t source;
    std::uint32_t sourcePadding;
    std::uint32_t destination;
    std::uint32_t destinationPadding;
    std::int32_t destinationOffset;
    std::int32_t padding;
};
struct SetRenderTarget
{
    RenderTargetRef target;
    std::int32_t mipLevel;
    std::int32_t cubeFace;
    std::int32_t depthSlice;
};
constexpr int kMaxColorTargets = 8;
struct SetRenderTargetMulti
{
    std::int32_t colorCount;
    std::int32_t colorInstanceIDs[kMaxColorTargets];
    std::int32_t colorTypes[kMaxColorTargets];
    std::int32_t colorNames[kMaxColorTargets];
    RenderTargetRef depth;
    std::int32_t mipLevel;
    std::int32_t cubeFace;
    std::int32_t depthSlice;
};
struct SetViewport
{
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};
enum CopyTextureMode : std::int32_t
{
    kCopyWhole = 1,
    kCopyElement = 2,
    kCopyElementAndMip = 3,
    kCopyRegion = 4,
};
struct CopyTexture
{
    RenderTargetRef source;
    std::int32_t sourceElement;
    std::int32_t sourceMip;
    std::int32_t sourceX;
    std::int32_t sourceY;
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    RenderTargetRef destination;
    std::int32_t destinationElement;
    std::int32_t destinationMip;
    std::int32_t destinationX;
    std::int32_t destinationY;
    std::int32_t mode;
};
struct Blit
{
    RenderTargetRef source;
    RenderTargetRef destination;
    std::int32_t materialID;
    std::int16_t pass;
    std::int16_t padding;
    float scale[2];
    float offset[2];
};
struct ClearRenderTarget
{
    float color[4];
    std::int32_t flags;
    float depth;
    std::int32_t stencil;
};
struct GetTemporaryRT
{
    std::int32_t name;
    RenderTextureDesc desc;
    std::int32_t filterMode;
    std::uint8_t simpleArguments;
    std::uint8_t padding[3];
};
struct ReleaseTemporaryRT
{
    std::int32_t name;
};
struct SetGlobalFloat
{
    std::int32_t name;
    float value;
};
struct SetGlobalVector
{
    std::int32_t name;
    float value[4];
};
struct SetGlobalMatrix
{
    std::int32_t name;
    Matrix4x4f value;
};
struct SetGlobalTexture
{
    std::int32_t name;
    RenderTargetRef texture;
};
struct SetGlobalBuffer
{
    std::int32_t name;
    std::uint32_t buffer;
};
// Followed by count elements of 4, 16 or 64 bytes.
struct SetGlobalArray
{
    std::int32_t name;
    std::int32_t count;
};
struct SetShaderKeyword
{
    std::int32_t keyword;
    std::uint8_t enable;
    std::uint8_t padding[3];
};
struct SetViewProjectionMatrices
{
    Matrix4x4f projection;
    Matrix4x4f view;
    std::uint8_t hasProjection;
    std::uint8_t hasView;
    std::uint8_t padding[2];
};
struct SetGlobalDepthBias
{
    float bias;
    float slopeBias;
};
struct SetShadowSamplingMode
{
    RenderTargetRef shadowMap;
    std::int32_t mode;
};
using PluginEventCallbackPointer = void (*)(int eventID);
using PluginEventAndDataCallbackPointer = void (*)(int eventID, void* data);
struct IssuePluginEvent
{
    PluginEventCallbackPointer callback;
    std::int32_t eventID;
    std::int32_t padding;
};
struct Reserved
{
    void* pointer;
};
struct IssuePluginEventAndData
{
    PluginEventAndDataCallbackPointer callback;
    std::int32_t eventID;
    std::int32_t padding;
    void* data;
};
// The source and destination are kept in the script's order: type, name, instance ID.
struct IssuePluginCustomBlit
{
    PluginEventAndDataCallbackPointer callback;
    std::uint32_t command;
    std::int32_t sourceType;
    std::int32_t sourceName;
    std::int32_t sourceInstanceID;
    std::int32_t destinationType;
    std::int32_t destinationName;
    std::int32_t destinationInstanceID;
    std::uint32_t commandParam;
    std::uint32_t commandFlags;
    std::int32_t padding;
};
// The record a custom-blit callback is given.
struct PluginCustomBlitParams
{
    std::uint32_t sourceTexture;
    std::uint32_t padding;
    void* destinationSurface;
    std::uint32_t command;
    std::uint32_t commandParam;
    std::uint32_t commandFlags;
};

static_assert(sizeof(DrawRenderer) == 12 && sizeof(DrawMesh) == 80 && sizeof(DrawProcedural) == 88);
static_assert(sizeof(DrawProceduralIndirect) == 88 && sizeof(DrawMeshInstanced) == 16);
static_assert(sizeof(DrawMeshInstancedIndirect) == 24 && sizeof(SetComputeParam) == 12);
static_assert(sizeof(SetComputeTextureParam) == 24 && sizeof(SetComputeBufferParam) == 16);
static_assert(sizeof(DispatchCompute) == 28 && sizeof(CopyCounterValue) == 24 &&
              sizeof(SetRenderTarget) == 24);
static_assert(sizeof(SetRenderTargetMulti) == 124 && sizeof(SetViewport) == 16 && sizeof(CopyTexture) == 68);
static_assert(sizeof(Blit) == 48 && sizeof(ClearRenderTarget) == 28 && sizeof(GetTemporaryRT) == 56);
static_assert(sizeof(ReleaseTemporaryRT) == 4 && sizeof(SetGlobalFloat) == 8 &&
              sizeof(SetGlobalVector) == 20);
static_assert(sizeof(SetGlobalMatrix) == 68 && sizeof(SetGlobalTexture) == 16 &&
              sizeof(SetGlobalBuffer) == 8);
static_assert(sizeof(SetGlobalArray) == 8 && sizeof(SetShaderKeyword) == 8);
static_assert(sizeof(SetViewProjectionMatrices) == 132 && sizeof(SetGlobalDepthBias) == 8);
static_assert(sizeof(SetShadowSamplingMode) == 16 && sizeof(IssuePluginEvent) == 16 && sizeof(Reserved) == 8);
static_assert(sizeof(IssuePluginEventAndData) == 24 && sizeof(IssuePluginCustomBlit) == 48);
} // namespace rendercommand

// The fixed payload size of a command and whether it is 8-aligned; the variable part of ids 6 and
// 24 to 26 follows the fixed part.
std::size_t GetRenderCommandPayloadSize(int id);
bool IsRenderCommandPayload8Aligned(int id);
