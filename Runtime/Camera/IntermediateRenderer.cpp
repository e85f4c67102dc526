#include "Runtime/Camera/IntermediateRenderer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/IntermediateNodeList.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Graphics/InstancedArrayDrawing.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
constexpr float kScaleClassEpsilon = 1e-5f;
constexpr int kPoolAllocationSize = 65536;
constexpr int kPoolAlignment = 16;

constexpr int kInstancedPoolBubbleBlocks = 64;

MemoryPool* s_MeshIntermediateRendererPool = nullptr;
MemoryPool* s_InstancedMeshIntermediateRendererPool = nullptr;

void DestroyPool(MemoryPool*& pool)
{
    if (pool == nullptr)
        return;
    pool->DeallocateAll();
    MOXEL_DELETE(pool, kMemPoolAlloc);
    pool = nullptr;
}

void CreateIntermediateRendererPoolsEntry(void*)
{
    CreateIntermediateRendererPools();
}

void DestroyIntermediateRendererPoolsEntry(void*)
{
    DestroyIntermediateRendererPools();
}

RegisterRuntimeInitializeAndCleanup s_IntermediateRendererPoolsEntry(&CreateIntermediateRendererPoolsEntry,
                                                                     &DestroyIntermediateRendererPoolsEntry, -1);
} // namespace

void CreateIntermediateRendererPools()
{
    if (s_MeshIntermediateRendererPool == nullptr)
        s_MeshIntermediateRendererPool =
            MOXEL_NEW(MemoryPool, kMemPoolAlloc, kMemPoolAlloc, true, "MeshIntermediateRenderer",
                      static_cast<int>(sizeof(MeshIntermediateRenderer)), kPoolAllocationSize, kPoolAlignment);
    if (s_InstancedMeshIntermediateRendererPool == nullptr)
        s_InstancedMeshIntermediateRendererPool = MOXEL_NEW(
            MemoryPool, kMemPoolAlloc, kMemPoolAlloc, true, "InstancedMeshIntermediateRenderer",
            static_cast<int>(sizeof(InstancedMeshIntermediateRenderer)),
            static_cast<int>(sizeof(InstancedMeshIntermediateRenderer)) * kInstancedPoolBubbleBlocks, kPoolAlignment);
}

void DestroyIntermediateRendererPools()
{
    DestroyPool(s_MeshIntermediateRendererPool);
    DestroyPool(s_InstancedMeshIntermediateRendererPool);
}

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererTypeIntermediate, kReceiveShadowsFlag | 0x04)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_FlagsByte &= static_cast<std::uint8_t>(~kVisibleFlag);
    if (m_Properties != nullptr)
        m_Properties->Release();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
}

ShaderPropertyStore* IntermediateRenderer::GetWritableProperties()
{
    if (m_Properties != nullptr && m_Properties->GetRefCount() == 1)
        return m_Properties;
    void* memory = AllocateWithLabel(sizeof(ShaderPropertyStore), 16, kMemTempJobAlloc, kAllocDefault, __FILE__,
                                     __LINE__);
    if (memory == nullptr)
        return nullptr;
    ShaderPropertyStore* copy = m_Properties != nullptr ? new (memory) ShaderPropertyStore(kMemTempJobAlloc, *m_Properties)
                                                        : new (memory) ShaderPropertyStore(kMemTempJobAlloc);
    if (m_Properties != nullptr)
        m_Properties->Release();
    m_Properties = copy;
    return copy;
}

bool IntermediateRenderer::SetPropertyBlock(const ShaderPropertyStore& block)
{
    if (m_Properties == nullptr || m_Properties->GetFullHash() != block.GetFullHash())
    {
        ShaderPropertyStore* properties = GetWritableProperties();
        if (properties == nullptr)
            return false;
        properties->CopyFrom(block);
        properties->ComputeHash();
    }
    if (m_CustomProperties != m_Properties)
    {
        if (m_CustomProperties != nullptr)
            m_CustomProperties->Release();
        m_CustomProperties = m_Properties;
        m_CustomProperties->AddRef();
    }
    return true;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localAABB, InstanceID material,
                                      int layer, std::uint64_t sceneCullingMask, int castShadows,
                                      bool receiveShadows)
{
    m_MaterialID = material;
    m_Layer = static_cast<std::uint32_t>(layer) < 32 ? layer : 0;
    m_SceneCullingMask = sceneCullingMask;
    m_TypeByte = static_cast<std::uint8_t>((m_TypeByte & 0x3F) | ((castShadows & 3) << 6));
    // Receive shadows as given; the reserved and motion-vector bits cleared.
    m_FlagsByte = static_cast<std::uint8_t>((m_FlagsByte & 0xF0) | (receiveShadows ? kReceiveShadowsFlag : 0));
    m_TransformInfo.worldMatrix = worldMatrix;
    m_TransformInfo.transformType = static_cast<std::uint32_t>(ClassifyMatrixScale(worldMatrix, kScaleClassEpsilon));
    m_TransformInfo.localAABB = localAABB;
    TransformAABB(localAABB, worldMatrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
}

void IntermediateRenderer::SetProbeAnchor(InstanceID transform)
{
    m_FlagsByte = static_cast<std::uint8_t>((m_FlagsByte & 0x3F) | (3 << 6));
    m_ProbeAnchor = transform;
}

void IntermediateRenderer::Destroy()
{
    IntermediateRenderer* self = this;
    MOXEL_DELETE(self, kMemRenderer);
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, Mesh* mesh, const AABB& localAABB,
                                          InstanceID material, int layer, std::uint64_t sceneCullingMask,
                                          int castShadows, bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        mesh->GetIntermediateUsers().Add(*this);
        if (subMeshIndex < 0 || static_cast<std::uint32_t>(subMeshIndex) >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    IntermediateRenderer::Initialize(worldMatrix, localAABB, material, layer, sceneCullingMask, castShadows,
                                     receiveShadows);
}

void MeshIntermediateRenderer::Destroy()
{
    this->~MeshIntermediateRenderer();
    s_MeshIntermediateRendererPool->Deallocate(this);
}

InstancedMeshIntermediateRenderer::~InstancedMeshIntermediateRenderer()
{
    if (m_InstanceProperties != nullptr)
        m_InstanceProperties->Release();
}

void InstancedMeshIntermediateRenderer::Destroy()
{
    this->~InstancedMeshIntermediateRenderer();
    s_InstancedMeshIntermediateRendererPool->Deallocate(this);
}

InstancedMeshIntermediateRenderer* InstancedMeshIntermediateRenderer::Create(
    Mesh& mesh, int subMeshIndex, InstanceID material, int castShadows, bool receiveShadows, int layer,
    Camera* camera, const Matrix4x4f* matrices, int count, const ShaderPropertyStore* block)
{
    // Without an instance the bounds would be undefined: such a draw is dropped.
    if (count < 1 || matrices == nullptr || s_InstancedMeshIntermediateRendererPool == nullptr)
        return nullptr;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Vector3f minimum(kInfinity, kInfinity, kInfinity);
    Vector3f maximum(-kInfinity, -kInfinity, -kInfinity);
    for (int i = 0; i < count; ++i)
    {
        AABB instance;
        TransformAABB(mesh.GetLocalAABB(), matrices[i], instance);
        const Vector3f low = instance.GetMin();
        const Vector3f high = instance.GetMax();
        for (int axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = std::min(minimum[axis], low[axis]);
            maximum[axis] = std::max(maximum[axis], high[axis]);
        }
    }
    void* memory = AllocateWithLabel(sizeof(ShaderPropertyStore), 16, kMemTempJobAlloc, kAllocDefault, __FILE__,
                                     __LINE__);
    void* storage = memory != nullptr ? s_InstancedMeshIntermediateRendererPool->Allocate() : nullptr;
    if (storage == nullptr)
    {
        if (memory != nullptr)
            FreeWithLabel(memory, kMemTempJobAlloc);
        return nullptr;
    }
    auto* renderer = new (storage) InstancedMeshIntermediateRenderer();
    renderer->m_Mesh = &mesh;
    renderer->m_SubMeshIndex = subMeshIndex;
    mesh.GetIntermediateUsers().Add(*renderer);
    Matrix4x4f worldMatrix;
    worldMatrix.SetTranslate((minimum + maximum) * 0.5f);
    const AABB localAABB(Vector3f(0, 0, 0), (maximum - minimum) * 0.5f);
    const std::uint64_t sceneMask = SceneNode::kDefaultSceneCullingMask;
    renderer->Initialize(worldMatrix, localAABB, material, layer, sceneMask, castShadows, receiveShadows);
    renderer->m_InstanceProperties = new (memory) ShaderPropertyStore(kMemTempJobAlloc);
    BuildInstancedDrawProperties(*renderer->m_InstanceProperties, matrices, count, block);
    return AddIntermediateRendererNode(*renderer, camera) != nullptr ? renderer : nullptr;
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& worldMatrix, Mesh* mesh, InstanceID material,
                                                      int layer, int castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    const AABB localAABB = mesh != nullptr ? mesh->GetLocalAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AddMeshIntermediateRendererWithBounds(worldMatrix, mesh, localAABB, material, layer, castShadows,
                                                 receiveShadows, subMeshIndex, camera);
}

MeshIntermediateRenderer* AddMeshIntermediateRendererWithBounds(const Matrix4x4f& worldMatrix, Mesh* mesh,
                                                                const AABB& localAABB, InstanceID material,
                                                                int layer, int castShadows, bool receiveShadows,
                                                                int subMeshIndex, Camera* camera)
{
    if (s_MeshIntermediateRendererPool == nullptr)
        return nullptr;
    void* block = s_MeshIntermediateRendererPool->Allocate();
    if (block == nullptr)
        return nullptr;
    auto* renderer = new (block) MeshIntermediateRenderer();
    renderer->Initialize(worldMatrix, mesh, localAABB, material, layer, SceneNode::kDefaultSceneCullingMask,
                         castShadows, receiveShadows, subMeshIndex);
    return AddIntermediateRendererNode(*renderer, camera) != nullptr ? renderer : nullptr;
}

AABB* AddIntermediateRendererNode(IntermediateRenderer& renderer, Camera* camera)
{
    if (camera != nullptr)
        return camera->GetIntermediateRenderers().AddNode(renderer);
    if (CullingSceneSource* scene = GetCullingSceneSource())
        return scene->GetSceneIntermediateNodes().AddNode(renderer);
    renderer.Destroy();
    return nullptr;
}
