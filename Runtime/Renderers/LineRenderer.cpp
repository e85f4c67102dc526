#include "Runtime/Renderers/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/RendererTypeCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Renderers/LineParametersTransfer.h"
#include "Runtime/Renderers/LineRendererAnimationBinding.h"
#include "Runtime/Renderers/LineTrailVertexLayout.h"
#include "Runtime/Renderers/RendererTransformChanges.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/RendererUpdateManager.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kLineRendererClassID = 120;
// Batch keys of line nodes: lit and plain strips never share a draw.
constexpr std::uint32_t kLineBatchKeyPlain = 12;
constexpr std::uint32_t kLineBatchKeyLit = 13;

void RegisterLineRendererEntry(void*)
{
    LineRenderer::RegisterFactory();
}

void RemoveLineRendererEntry(void*)
{
    AttachCoreClassHooks(kLineRendererClassID, nullptr, nullptr, nullptr);
    AttachCoreClassFactory(kLineRendererClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_LineRendererEntry(&RegisterLineRendererEntry, &RemoveLineRendererEntry);

// The points as stored: a "vector" of Vector3f followed by alignment.
struct StoredLinePositions
{
    MOXEL_DECLARE_SERIALIZE(vector)
    dynamic_array<Vector3f>& positions;
};

template <class TransferFunction>
void StoredLinePositions::Transfer(TransferFunction& transfer)
{
    transfer.TransferArray(positions, kNoMetaFlags);
    transfer.Align();
}
} // namespace

LineRenderer::LineRenderer(MemLabelIdentifier label)
    : Renderer(kRendererTypeLine, label), m_Positions(LinePositionsBlock::Create(label)),
      m_Parameters(LineParameters::Create(label))
{
    m_Parameters->ResetToDefaults();
    SetMotionVectors(0);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

LineRenderer::~LineRenderer()
{
    m_Positions->Release();
    m_Parameters->Release();
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Loop = false;
    if (LinePositionsBlock* positions = GetWritablePositions())
    {
        positions->positions.clear();
        positions->positions.push_back(Vector3f(0, 0, 0));
        positions->positions.push_back(Vector3f(0, 0, 1));
    }
    if (LineParameters* parameters = GetWritableParameters())
        parameters->ResetToDefaults();
}

void LineRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    LineParameters* parameters = GetWritableParameters();
    if (parameters == nullptr)
        return;
    parameters->numCornerVertices = std::clamp(parameters->numCornerVertices, 0, 90);
    parameters->numCapVertices = std::clamp(parameters->numCapVertices, 0, 90);
    // NaN fails the comparison and becomes 0 too.
    if (!(parameters->widthMultiplier >= 0.0f))
        parameters->widthMultiplier = 0.0f;
}

void LineRenderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    WatchTransform();
    BoundsChanged();
}

LinePositionsBlock* LineRenderer::GetWritablePositions()
{
    // Acquire: a count of 1 left by a job's release means the job is done with the block.
    if (m_Positions->refCount.load(std::memory_order_acquire) == 1)
        return m_Positions;
    LinePositionsBlock* copy = LinePositionsBlock::Create(m_Positions->label);
    if (copy == nullptr || !copy->positions.assign(m_Positions->positions.begin(), m_Positions->positions.end()))
    {
        if (copy != nullptr)
            copy->Release();
        return nullptr;
    }
    m_Positions->Release();
    m_Positions = copy;
    return copy;
}

LineParameters* LineRenderer::GetWritableParameters()
{
    return MakeLineParametersWritable(m_Parameters);
}

void LineRenderer::SetPositionCount(int count)
{
    LinePositionsBlock* block = GetWritablePositions();
    if (block == nullptr)
        return;
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!",
                          GetInstanceID());
        block->positions.clear();
    }
    else
    {
        const std::size_t old = block->positions.size();
        if (block->positions.resize(static_cast<std::size_t>(count)))
            std::fill(block->positions.begin() + std::min<std::size_t>(old, count), block->positions.end(),
                      Vector3f(0, 0, 0));
    }
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    if (index < 0 || index >= GetPositionCount())
    {
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
        return;
    }
    LinePositionsBlock* block = GetWritablePositions();
    if (block == nullptr)
        return;
    block->positions[static_cast<std::size_t>(index)] = position;
    BoundsChanged();
}

Vector3f LineRenderer::GetPosition(int index) const
{
    if (index < 0 || index >= GetPositionCount())
    {
        ErrorStringObject("LineRenderer.GetPosition index out of bounds!", GetInstanceID());
        return Vector3f(0, 0, 0);
    }
    return m_Positions->positions[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPositions(const Vector3f* positions, std::size_t length)
{
    LinePositionsBlock* block = GetWritablePositions();
    if (block == nullptr)
        return;
    std::copy_n(positions, std::min(length, block->positions.size()), block->positions.begin());
    BoundsChanged();
}

int LineRenderer::GetPositions(Vector3f* positions, std::size_t length) const
{
    const std::size_t count = m_Positions->positions.size();
    if (length < count)
        ErrorStringObject("LineRenderer.GetPositions array is too small!", GetInstanceID());
    const std::size_t copied = std::min(length, count);
    std::copy_n(m_Positions->positions.begin(), copied, positions);
    return static_cast<int>(copied);
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    BoundsChanged();
}

std::uint64_t LineRenderer::GetStripVertexCount() const
{
    const std::uint64_t count = m_Positions->positions.size();
    if (count < 2)
        return 0;
    return CalculateLineVertexCount(count, m_Parameters->numCornerVertices, m_Parameters->numCapVertices, m_Loop);
}

void LineRenderer::BoundsChanged()
{
    RendererScene* scene = GetSceneHandle() >= 0 ? GetRendererScene() : nullptr;
    if (GetRendererUpdateManager().UpdateSingleRenderer(*this, scene))
        return;
    // Without the transform job (or a transform): the bounds under the matrix drawn with now.
    const RendererJobData job = {nullptr, GetRendererUpdateManager().GetUpdateStamp()};
    UpdateTransformInfo();
    ApplyLineTransform(GetStoredTransformInfo().worldMatrix, GetStoredTransformInfo().transformType, job);
}

void LineRenderer::ApplyLineTransform(const Matrix4x4f& worldMatrix, std::uint32_t transformType,
                                      const RendererJobData& job)
{
    AABB worldBounds, localBounds;
    CalculateLineBounds(m_Positions->positions.data(), m_Positions->positions.size(), m_Parameters->widthMultiplier,
                        m_UseWorldSpace, worldMatrix, worldBounds, localBounds);
    ApplyTransformUpdate(worldMatrix, transformType, job, worldBounds, localBounds);
}

void LineRenderer::UpdateTransformsJob(const RendererJobData& data, const TransformAccess* transforms,
                                       std::uint32_t count)
{
    ForEachRendererOfChangedTransforms<LineRenderer>(
        transforms, count, [&](LineRenderer& line, const Matrix4x4f& world, std::uint32_t type) {
            line.ApplyLineTransform(world, type, data);
        });
}

void LineRenderer::WatchTransform()
{
    WatchRendererTransform(*this);
}

void LineRenderer::FillGeometrySource(LineGeometrySource& source)
{
    const TransformInfo& info = GetStoredTransformInfo();
    source.positions = m_Positions;
    source.parameters = m_Parameters;
    source.useWorldSpace = m_UseWorldSpace;
    source.loop = m_Loop;
    source.worldMatrix = info.worldMatrix;
    source.worldExtents = info.worldAABB.m_Extent;
    source.cache = &m_CameraCache;
}

void LineRenderer::PrepareGeometryForCamera(Renderer* const* renderers, std::uint64_t count, Camera* camera,
                                            const Matrix4x4f& worldToCamera)
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (camera == nullptr || device == nullptr || count == 0)
        return;
    // The lines' sources and the pointers the geometry jobs take, in one temporary block.
    dynamic_array<LineGeometrySource> sources(kMemTempAlloc);
    dynamic_array<LineGeometrySource*> pointers(kMemTempAlloc);
    if (!sources.resize(count) || !pointers.resize(count))
        return;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        static_cast<LineRenderer*>(renderers[i])->FillGeometrySource(sources[i]);
        pointers[i] = &sources[i];
    }
    LineCameraState state;
    state.worldToCamera = worldToCamera;
    state.worldToClip = camera->GetWorldToClipMatrix();
    state.cullingMask = camera->GetCullingMask();
    PrepareLineGeometryForCamera(*device, pointers.data(), count, state);
}

std::int32_t LineRenderer::PrepareRenderNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    const std::uint64_t vertexCount = GetStripVertexCount();
    if (vertexCount == 0 || vertexCount > UINT32_MAX)
        return -1;
    void* room = TakeRenderNodeData(*entry.nodeData, sizeof(LineGeometryDrawBlock));
    if (room == nullptr)
        return -1;
    const std::int32_t index = PrepareRenderNodeDefault(nodes, entry);
    if (index < 0)
        return -1;
    auto* block = new (room) LineGeometryDrawBlock{m_CameraCache, static_cast<std::uint32_t>(vertexCount)};
    RenderNode& node = nodes[static_cast<std::size_t>(index)];
    node.worldMatrix.SetIdentity();
    node.transformType = 0;
    node.geometryKey = m_CameraCache.litLayout != 0 ? kLineBatchKeyLit : kLineBatchKeyPlain;
    node.customData = block;
    node.drawFunc = &DrawDynamicGeometryNode;
    node.batchDrawFunc = &DrawDynamicGeometryNodesBatched;
    return index;
}

void LineRenderer::InitializeClass()
{
    RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    GetRendererUpdateManager().RegisterRendererType(kRendererTypeLine, &LineRenderer::UpdateTransformsJob,
                                                    &CreateRendererJobData, &CreateSingleRendererJobData,
                                                    &FreeRendererJobData);
    GetRendererTypeCallbacks(kRendererTypeLine).Register(&LineRenderer::PrepareGeometryForCamera);
    RegisterLineRendererWidthBinding();
}

void LineRenderer::CleanupClass()
{
    GetRendererTypeCallbacks(kRendererTypeLine).Unregister(
        &LineRenderer::PrepareGeometryForCamera);
    UnregisterLineRendererWidthBinding();
}

bool LineRenderer::RegisterFactory()
{
    return AttachCoreClassHooks(kLineRendererClassID, &LineRenderer::InitializeClass, nullptr,
                                &LineRenderer::CleanupClass) &&
           AttachCoreClassFactory(kLineRendererClassID, &ProduceClassObject<LineRenderer>,
                                  static_cast<std::int32_t>(sizeof(LineRenderer)));
}

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Readers write into private blocks; without memory for a copy nothing more is read.
    LinePositionsBlock* positions = TransferFunction::IsReading() ? GetWritablePositions() : m_Positions;
    LineParameters* parameters = TransferFunction::IsReading() ? GetWritableParameters() : m_Parameters;
    if (positions == nullptr || parameters == nullptr)
    {
        ErrorStringObject("LineRenderer: out of memory while reading its points and settings", GetInstanceID());
        return;
    }
    StoredLinePositions stored{positions->positions};
    transfer.Transfer(stored, "m_Positions");
    transfer.Transfer(*parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Transfer(m_Loop, "m_Loop");
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)
