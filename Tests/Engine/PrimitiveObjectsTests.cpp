// Primitive game objects made by a started engine: the built-in meshes come from the built-in
// resources file the build writes into the player's data folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PrimitiveObjects.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Engine/StartedEngine.h"

namespace
{
class PrimitiveObjectsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartEngine(MOXEL_PLAYER_DATA_FOLDER)); }

    void TearDown() override
    {
        for (GameObject* go : m_Made)
            DestroyGameObjectHierarchy(*go);
    }

    GameObject* Make(PrimitiveType type)
    {
        GameObject* go = CreatePrimitive(type);
        if (go != nullptr)
            m_Made.push_back(go);
        return go;
    }

    static std::vector<std::string> ComponentClasses(const GameObject& go)
    {
        std::vector<std::string> names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(go.GetComponentPtrAtIndex(i)->GetTypeInfo()->name);
        return names;
    }

    std::vector<GameObject*> m_Made;
};
} // namespace

TEST_F(PrimitiveObjectsTest, EachTypeGetsItsNameComponentsBuiltinMeshAndTheDefaultMaterial)
{
    const struct
    {
        PrimitiveType type;
        const char* name;
        const char* collider;
        const char* meshName;
    } rows[] = {
        {kPrimitiveSphere, "Sphere", "SphereCollider", "Sphere"},
        {kPrimitiveCapsule, "Capsule", "CapsuleCollider", "Capsule"},
        {kPrimitiveCylinder, "Cylinder", "CapsuleCollider", "Cylinder"},
        {kPrimitiveCube, "Cube", "BoxCollider", "Cube"},
        {kPrimitivePlane, "Plane", "MeshCollider", "Plane"},
        {kPrimitiveQuad, "Quad", "MeshCollider", "Quad"},
    };
    LogCapture log;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        GameObject* go = Make(row.type);
        ASSERT_NE(go, nullptr);
        EXPECT_STREQ(go->GetName(), row.name);
        EXPECT_TRUE(go->IsActive());
        EXPECT_EQ(ComponentClasses(*go),
                  (std::vector<std::string>{"Transform", "MeshFilter", row.collider, "MeshRenderer"}));

        MeshFilter* filter = go->QueryComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr);
        Object* mesh = InstanceIDToObject(filter->GetSharedMeshID(), false);
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), row.meshName);
        EXPECT_TRUE(mesh->IsPersistent());
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetSharedMeshID(), filter->GetSharedMeshID());
        ASSERT_NE(GetDefaultMaterial(), nullptr);
        EXPECT_EQ(renderer->GetMaterialID(0), GetDefaultMaterial()->GetInstanceID());
    }
    for (const LogCapture::Entry& entry : log.Entries())
        ADD_FAILURE() << entry.message;
}

TEST_F(PrimitiveObjectsTest, APrimitivesRendererHoldsANodeOfTheEnginesRendererSceneUntilItGoes)
{
    RendererScene* scene = GetRendererScene();
    ASSERT_NE(scene, nullptr) << "the engine's run-time initialisation makes the scene";
    const std::int32_t before = scene->GetNodeCount();
    GameObject* go = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(go, nullptr);
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_GE(renderer->GetSceneHandle(), 0);
    EXPECT_EQ(scene->GetNode(renderer->GetSceneHandle()).renderer, renderer);
    EXPECT_EQ(scene->GetNodeCount(), before + 1);
    DestroyGameObjectHierarchy(*go);
    EXPECT_EQ(scene->GetNodeCount(), before);
}

TEST_F(PrimitiveObjectsTest, TypesOutsideTheRangeCreateNothing)
{
    for (int type : {6, -1, 100})
    {
        EXPECT_EQ(CreatePrimitive(static_cast<PrimitiveType>(type)), nullptr) << type;
        EXPECT_EQ(CreatePrimitiveObject(core::string("x"), static_cast<PrimitiveType>(type)), nullptr)
            << type;
    }
}

TEST_F(PrimitiveObjectsTest, CapsuleAndCylinderCollidersAreTwoUnitsHigh)
{
    for (PrimitiveType type : {kPrimitiveCapsule, kPrimitiveCylinder})
    {
        GameObject* go = Make(type);
        ASSERT_NE(go, nullptr);
        CapsuleCollider* capsule = go->QueryComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        EXPECT_FLOAT_EQ(capsule->GetHeight(), 2.0f) << type;
    }
}

TEST_F(PrimitiveObjectsTest, TheCubesBoxColliderFitsTheCubeMesh)
{
    GameObject* go = Make(kPrimitiveCube);
    ASSERT_NE(go, nullptr);
    BoxCollider* box = go->QueryComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    const auto* mesh =
        static_cast<Mesh*>(InstanceIDToObject(go->QueryComponent<MeshFilter>()->GetSharedMeshID(), false));
    ASSERT_NE(mesh, nullptr);
    const AABB& bounds = mesh->GetLocalAABB();
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(box->GetSize()[axis], 2.0f * bounds.m_Extent[axis]) << axis;
        EXPECT_FLOAT_EQ(box->GetCenter()[axis], bounds.m_Center[axis]) << axis;
    }
    EXPECT_FLOAT_EQ(box->GetSize().x, 1.0f);
}
