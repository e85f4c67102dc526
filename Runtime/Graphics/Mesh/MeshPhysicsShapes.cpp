#include "Runtime/Graphics/Mesh/MeshPhysicsShapes.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"

void MeshPhysicsShapes::Init()
{
    m_ConvexShape = nullptr;
    m_TriangleShape = nullptr;
    m_ShapesDirty = 0;
}

void* MeshPhysicsShapes::Cook(Mesh& mesh, bool convex)
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    return physics->CookMesh(mesh, convex, 0, identity, 0, 0.0f);
}

// Shapes cooked before the mesh changed describe old geometry; colliders asking now must get the
// new one.
void MeshPhysicsShapes::ReleaseIfDirty()
{
    if (m_ShapesDirty != 0)
        ReleaseShapes();
}

void* MeshPhysicsShapes::GetTriangleShape(Mesh& mesh)
{
    ReleaseIfDirty();
    if (m_TriangleShape == nullptr)
        m_TriangleShape = Cook(mesh, false);
    return m_TriangleShape;
}

void* MeshPhysicsShapes::GetConvexShape(Mesh& mesh)
{
    ReleaseIfDirty();
    if (m_ConvexShape == nullptr)
        m_ConvexShape = Cook(mesh, true);
    return m_ConvexShape;
}

void MeshPhysicsShapes::PrepareShapes(Mesh& mesh, int usageFlags)
{
    ReleaseIfDirty();
    if ((usageFlags & kMeshUsageTriangleShape) != 0 && m_TriangleShape == nullptr)
        m_TriangleShape = Cook(mesh, false);
    if ((usageFlags & kMeshUsageConvexShape) != 0 && m_ConvexShape == nullptr)
        m_ConvexShape = Cook(mesh, true);
}

void MeshPhysicsShapes::FlagDirty()
{
    if (m_TriangleShape != nullptr || m_ConvexShape != nullptr)
        m_ShapesDirty = 1;
}

void MeshPhysicsShapes::ReleaseShapes()
{
    // Without a physics module there is nothing left to release the shapes to: its clean-up took the
    // physics engine, and the shapes with it, down.
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (m_TriangleShape != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseTriangleMesh(m_TriangleShape);
        m_TriangleShape = nullptr;
    }
    if (m_ConvexShape != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseConvexMesh(m_ConvexShape);
        m_ConvexShape = nullptr;
    }
    m_ShapesDirty = 0;
}
