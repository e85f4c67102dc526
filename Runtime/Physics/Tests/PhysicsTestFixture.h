#pragma once
// Test helper for the colliders: the renderer fixture's object model (engine classes, real
// transforms, component rules, message handler, BoxRenderer with settable local bounds) plus the
// bodies of meshes, mesh filters and mesh renderers, the physics module's collider classes, a
// running kit physics object, scene and cooking object installed as the module's physics objects,
// and the module's interface object published. MakeCubeMesh builds a cube the way importers do
// (24 corners, duplicates per face).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/PhysX/PxCooking.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsObjects.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"
#include "Runtime/Serialize/RenamedFields.h"

namespace physicstest
{
using rendertest::BoxRenderer;

// Entries of the capture whose message contains text.
inline int CountMessages(const LogCapture& log, const char* text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A component's stream with its owner link (the first field) naming owner instead, so a reader
// component keeps its own game object.
inline std::vector<std::uint8_t> WithOwner(std::vector<std::uint8_t> bytes, InstanceID owner)
{
    std::memcpy(bytes.data(), &owner, sizeof(owner));
    return bytes;
}

class PhysicsTest : public rendertest::RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, nullptr);
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->createMaterial(0.6f, 0.6f, 0.0f);
        m_Scene = m_Physics->createScene();
        physx::PxCookingParams params;
        params.skinWidth = 0.025f;
        m_Cooking = physx::PxCreateCooking(physx::PX_PHYSICS_VERSION, *m_Physics, params);
        SetPhysicsObjects(m_Physics, m_Scene, m_Cooking);
        ASSERT_EQ(GetPhysicsModuleInterface(), nullptr);
        SetPhysicsModuleInterface(MOXEL_NEW(PhysicsModule, kMemPhysics));
    }

    void TearDown() override
    {
        // Shapes and cooked meshes go before the physics objects they belong to.
        for (InstanceID id : m_Kept)
        {
            if (auto* go = static_cast<GameObject*>(InstanceIDToObject(id, false)))
                DeleteGameObjectHierarchyUnlocked(*go);
        }
        m_Kept.clear();
        for (InstanceID id : m_Meshes)
        {
            if (Object* mesh = InstanceIDToObject(id, false))
                DeleteObject(mesh);
        }
        m_Meshes.clear();
        PhysicsModuleInterface* module = GetPhysicsModuleInterface();
        MOXEL_DELETE(module, kMemPhysics);
        SetPhysicsModuleInterface(nullptr);
        if (m_Physics != nullptr)
        {
            EXPECT_EQ(m_Physics->getNbShapes(), 0u) << "a collider left its shape";
            EXPECT_EQ(m_Scene->getNbActors(), 0u);
            EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 0u) << "a cooked mesh was not released";
            EXPECT_EQ(m_Physics->getNbConvexMeshes(), 0u) << "a cooked mesh was not released";
            SetPhysicsObjects(nullptr, nullptr, nullptr);
            m_Cooking->release();
            m_Scene->release();
            m_Physics->release();
        }
        RendererTest::TearDown();
    }

    void AttachClasses() override
    {
        ASSERT_TRUE(Mesh::RegisterFactory());
        ASSERT_TRUE(MeshRenderer::RegisterFactory());
        ASSERT_TRUE(MeshFilter::RegisterFactory());
    }
    void RegisterTestClasses() override { RegisterPhysicsClasses(); }
    void DetachClasses() override
    {
        for (ClassID id : {23, 33})
            AttachCoreClassHooks(id, nullptr, nullptr, nullptr);
        for (ClassID id : {23, 33, 43})
            AttachCoreClassFactory(id, nullptr, 0);
        CleanupRenamedFieldMap();
    }

    template <class T>
    T* MakeWith(const char* className, const char* name = "Collider")
    {
        GameObject* go = Make(name, className);
        return go != nullptr ? go->QueryComponent<T>() : nullptr;
    }

    // A mesh deleted after the test, with the positions and one sub-mesh per index list.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions,
                   const std::vector<std::vector<std::uint16_t>>& subMeshes, int topology = 0)
    {
        auto* mesh =
            static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (mesh == nullptr)
            return nullptr;
        m_Meshes.push_back(mesh->GetInstanceID());
        mesh->Reset();
        mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        mesh->SetName("Cube");
        mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
        mesh->SetSubMeshCount(static_cast<std::uint32_t>(subMeshes.size()), false);
        for (std::size_t i = 0; i < subMeshes.size(); ++i)
            mesh->SetIndices16(subMeshes[i].data(), static_cast<int>(subMeshes[i].size()),
                               static_cast<int>(i), topology);
        mesh->RecalculateBounds();
        return mesh;
    }

    // A cube from (-1, -1, -1) to (1, 1, 1): four corners per face, two outward triangles each.
    Mesh* MakeCubeMesh()
    {
        static const float kFaces[6][4][3] = {
            {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
            {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        };
        std::vector<Vector3f> positions;
        std::vector<std::uint16_t> indices;
        for (const auto& face : kFaces)
        {
            const auto first = static_cast<std::uint16_t>(positions.size());
            for (const auto& corner : face)
                positions.push_back(Vector3f(corner[0], corner[1], corner[2]));
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<std::uint16_t>(first + k));
        }
        return MakeMesh(positions, {indices});
    }

    physx::PxPhysics* m_Physics = nullptr;
    physx::PxScene* m_Scene = nullptr;
    physx::PxCooking* m_Cooking = nullptr;
    std::vector<InstanceID> m_Meshes;
};
} // namespace physicstest
