#include "Runtime/Physics/MeshCollider.h"

#include <cmath>

#include "Kits/PhysX/PxMeshes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace physx;

TypeInfo MeshCollider::s_TypeInfo;

namespace
{
constexpr float kMinimumSkinWidth = 1.0000000490448792e-20f;
constexpr float kMaximumSkinWidth = 3.4028232635611926e38f;
constexpr std::uint32_t kNonUniformScale = 2;
constexpr float kSkewTolerance = 0.01f;

float ClampSkinWidth(float value)
{
    // A width that is not a number would reach the kit as one: it takes the minimum.
    if (!(value >= kMinimumSkinWidth))
        return kMinimumSkinWidth;
    return value > kMaximumSkinWidth ? kMaximumSkinWidth : value;
}

void WarnScaleFailed(const MeshCollider& collider)
{
    ReportLogMessage("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", 0,
                     __FILE__, __LINE__, kLogModeWarning, collider.GetInstanceID(), 0, 0);
}

void ReceiveMeshDeleted(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->OnMeshDeleted();
}

void ReceiveMeshModified(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->OnMeshModified();
}

// A kit mesh the collider owns goes back with its kind's release.
void ReleaseKitMesh(void* mesh, bool convex)
{
    if (mesh == nullptr)
        return;
    if (convex)
        static_cast<PxConvexMesh*>(mesh)->release();
    else
        static_cast<PxTriangleMesh*>(mesh)->release();
}
} // namespace

MeshCollider::MeshCollider(MemLabelIdentifier label)
    : Collider(label), m_Convex(false), m_UsesSharedPhysXMesh(false), m_ShapeMesh(0), m_MeshUserNode(this),
      m_MeshDirty(true), m_InflateMesh(false), m_ShapeInflateMesh(false), m_SkinWidth(0.01f),
      m_ShapeSkinWidth(0.0f)
{
}

void MeshCollider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMeshDelete, &ReceiveMeshDeleted,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMesh, &ReceiveMeshModified, nullptr);
}

Mesh* MeshCollider::ResolveMesh() const
{
    return static_cast<Mesh*>(InstanceIDToObjectOfType(m_Mesh.GetInstanceID(), TypeOf<Mesh>()));
}

bool MeshCollider::IsActiveAndEnabledHere() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy() && GetEnabled();
}

bool MeshCollider::ShapeIsConvex() const
{
    return m_Shape != nullptr && m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH;
}

void* MeshCollider::GetOwnedPhysXMesh() const
{
    if (m_Shape == nullptr || m_UsesSharedPhysXMesh)
        return nullptr;
    PxConvexMeshGeometry convex;
    if (m_Shape->getConvexMeshGeometry(convex))
        return convex.convexMesh;
    PxTriangleMeshGeometry triangles;
    if (m_Shape->getTriangleMeshGeometry(triangles))
        return triangles.triangleMesh;
    return nullptr;
}

bool MeshCollider::NeedsBakedScale()
{
    Transform* transform = GetOwnTransform();
    if (transform == nullptr || (transform->GetWorldTransformType() & kNonUniformScale) == 0)
        return false;
    const Matrix3x3f w = transform->GetWorldScaleMatrix();
    if (w.Get(0, 0) < 0.0f || w.Get(1, 1) < 0.0f)
        return true;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            if (row != column && !(std::fabs(w.Get(row, column)) <= kSkewTolerance))
                return true;
        }
    }
    return w.Get(2, 2) < 0.0f;
}

void* MeshCollider::GetPhysXMesh(Vector3f& outScale, bool& outShared)
{
    Mesh* mesh = ResolveMesh();
    Transform* transform = GetOwnTransform();
    if (mesh == nullptr || transform == nullptr || mesh->GetVertexCount() == 0 ||
        mesh->GetPrimitiveCount() == 0)
        return nullptr;
    const std::uint32_t transformType = transform->GetWorldTransformType();
    const Matrix3x3f w = transform->GetWorldScaleMatrix();
    if (m_InflateMesh)
        m_ShapeSkinWidth = m_SkinWidth;
    if (m_InflateMesh || NeedsBakedScale() || mesh->GetPhysicsShapes().AreShapesDirty())
    {
        if (!mesh->GetIsReadable())
        {
            ErrorStringObject(
                "This MeshCollider requires the mesh to be marked as readable in order to be usable "
                "with the given transform.",
                GetInstanceID());
            return nullptr;
        }
        PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
        if (physics == nullptr)
            return nullptr;
        Matrix4x4f baked;
        baked.SetIdentity();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                baked.Get(row, column) = w.Get(row, column);
        outScale = Vector3f(1, 1, 1);
        outShared = false;
        return physics->CookMesh(*mesh, m_Convex, m_InflateMesh ? 1 : 0, baked,
                                 static_cast<int>(transformType), m_SkinWidth);
    }
    outScale = Vector3f(w.Get(0, 0), w.Get(1, 1), w.Get(2, 2));
    outShared = true;
    return m_Convex ? mesh->GetSharedConvexCollisionMesh() : mesh->GetSharedTriangleCollisionMesh();
}

void MeshCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    m_ShapeMesh = m_Mesh.GetInstanceID();
    m_ShapeInflateMesh = m_InflateMesh;
    Vector3f scale;
    bool shared = false;
    void* kitMesh = GetPhysXMesh(scale, shared);
    if (kitMesh == nullptr)
        return;
    m_UsesSharedPhysXMesh = shared;
    if (Mesh* mesh = ResolveMesh())
        mesh->GetUsers().AddUser(m_MeshUserNode);
    const PxMeshScale meshScale(PxVec3(scale.x, scale.y, scale.z), PxQuat());
    if (m_Convex)
        FinalizeCreate(PxConvexMeshGeometry(static_cast<PxConvexMesh*>(kitMesh), meshScale));
    else if (GetIsTrigger())
        ErrorStringObject(
            "Non-convex MeshCollider cannot be used as a trigger in Moxel 5.\nIf you want to use this "
            "mesh as a trigger you have to make the MeshCollider convex.",
            GetInstanceID());
    else
        FinalizeCreate(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(kitMesh), meshScale, 0));
    // The shape holds its own reference; a mesh cooked for a shape that was not made goes back.
    if (!shared && m_Shape == nullptr)
        ReleaseKitMesh(kitMesh, m_Convex);
    m_MeshDirty = false;
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    void* old = GetOwnedPhysXMesh();
    const bool oldConvex = ShapeIsConvex();
    Vector3f scale;
    bool shared = false;
    void* kitMesh = GetPhysXMesh(scale, shared);
    if (kitMesh == nullptr)
    {
        WarnScaleFailed(*this);
        return;
    }
    bool replaced;
    const PxVec3 meshScale(scale.x, scale.y, scale.z);
    if (m_Convex)
    {
        PxConvexMeshGeometry geometry;
        m_Shape->getConvexMeshGeometry(geometry);
        geometry.convexMesh = static_cast<PxConvexMesh*>(kitMesh);
        geometry.scale.scale = meshScale;
        replaced = m_Shape->setGeometry(geometry);
    }
    else
    {
        PxTriangleMeshGeometry geometry;
        m_Shape->getTriangleMeshGeometry(geometry);
        geometry.triangleMesh = static_cast<PxTriangleMesh*>(kitMesh);
        geometry.scale.scale = meshScale;
        replaced = m_Shape->setGeometry(geometry);
    }
    // The owned mesh the shape let go of goes back only once the shape holds the new one; a
    // refused geometry keeps the old mesh and gives the new one back.
    if (!replaced)
    {
        WarnScaleFailed(*this);
        if (!shared)
            ReleaseKitMesh(kitMesh, m_Convex);
        return;
    }
    m_UsesSharedPhysXMesh = shared;
    ReleaseKitMesh(old, oldConvex);
}

void MeshCollider::TransformChanged(int changeMask)
{
    if (m_Shape == nullptr)
    {
        // A collider refused a shape tries again on every transform change.
        if (IsActiveAndEnabledHere())
            Create();
        return;
    }
    Super::TransformChanged(changeMask);
}

void MeshCollider::Cleanup()
{
    m_MeshUserNode.Clear();
    void* owned = GetOwnedPhysXMesh();
    const bool convex = ShapeIsConvex();
    Super::Cleanup();
    ReleaseKitMesh(owned, convex);
    m_MeshDirty = false;
}

void MeshCollider::CleanupBeforeDelete()
{
    m_MeshUserNode.Clear();
    Super::CleanupBeforeDelete();
}

void MeshCollider::OnMeshDeleted()
{
    Cleanup();
}

void MeshCollider::SetSharedMesh(InstanceID mesh)
{
    if (mesh == m_ShapeMesh && !m_MeshDirty)
        return;
    m_Mesh.SetInstanceID(mesh);
    if (IsActiveAndEnabledHere())
        Create();
}

void MeshCollider::SetConvex(bool convex)
{
    if (GetIsTrigger() && !convex)
    {
        ErrorStringObject("Triggers on concave MeshColliders are not supported", GetInstanceID());
        return;
    }
    m_Convex = convex;
    // A disabled collider keeps no shape; it is made when the collider is enabled.
    if (IsActiveAndEnabledHere())
        Create();
}

void MeshCollider::SetInflateMesh(bool inflate)
{
    m_InflateMesh = inflate;
    if (m_Convex && inflate != m_ShapeInflateMesh && IsActiveAndEnabledHere())
        Create();
}

void MeshCollider::SetSkinWidth(float skinWidth)
{
    m_SkinWidth = ClampSkinWidth(skinWidth);
    if (m_Convex && m_InflateMesh && m_SkinWidth != m_ShapeSkinWidth && IsActiveAndEnabledHere())
        Create();
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        ErrorStringObject("Triggers on concave MeshColliders are not supported", GetInstanceID());
        return;
    }
    Super::SetIsTrigger(trigger);
}

void MeshCollider::AwakeFromLoad(int awakeMode)
{
    if (m_Shape != nullptr && m_Convex != ShapeIsConvex())
        SetConvex(m_Convex);
    if (m_Shape != nullptr)
    {
        if ((m_Mesh.GetInstanceID() != m_ShapeMesh || m_MeshDirty) && IsActiveAndEnabledHere())
            Create();
        m_SkinWidth = ClampSkinWidth(m_SkinWidth);
        if (m_Convex && m_InflateMesh && m_SkinWidth != m_ShapeSkinWidth && IsActiveAndEnabledHere())
            Create();
    }
    Super::AwakeFromLoad(awakeMode);
}

void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
}

void MeshCollider::Reset()
{
    Super::Reset();
    GameObject* go = GetGameObjectPtr();
    MeshFilter* filter = go != nullptr ? go->QueryComponent<MeshFilter>() : nullptr;
    if (filter != nullptr && m_Mesh.IsNull() && filter->GetSharedMeshID() != m_Mesh.GetInstanceID())
    {
        m_Mesh.SetInstanceID(filter->GetSharedMeshID());
        if (go->IsActiveInHierarchy())
            Create();
    }
    m_Convex = false;
    m_InflateMesh = false;
    m_SkinWidth = 0.01f;
    m_MeshDirty = true;
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Transfer(m_InflateMesh, "m_InflateMesh");
    transfer.Align();
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.TransferWithTypeString(m_Mesh, "m_Mesh", "PPtr<Mesh>");
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)
