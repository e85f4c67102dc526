// The physics module's registration: it publishes its own interface object between its
// initialise and clean-up callbacks, and registers the collider classes while the classes
// register. The callback registry is process-wide, so each case runs in a child process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Kits/PhysX/PxCooking.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/PhysicsModuleRegistration.h"
#include "Runtime/Physics/PhysicsObjects.h"

namespace
{
template <class Body>
void RunAndExit(Body body)
{
    body();
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
    {
        const testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(), part.summary());
    }
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}
} // namespace

// Variadic: the bodies hold braced lists whose commas would split a single argument.
#define EXPECT_IN_CHILD_PROCESS(...) EXPECT_EXIT(RunAndExit([] __VA_ARGS__), ::testing::ExitedWithCode(0), "")

TEST(PhysicsModuleRegistrationTest, TheModulePublishesItsInterfaceBetweenItsCallbacks)
{
    EXPECT_IN_CHILD_PROCESS({
        RegisterPhysicsModule();
        CallbackRegistry& registry = GetCallbackRegistry();
        EXPECT_EQ(registry.initialize.GetNumRegistered(), 1u);
        EXPECT_EQ(registry.cleanup.GetNumRegistered(), 1u);
        EXPECT_EQ(GetPhysicsModuleInterface(), nullptr);
        registry.initialize.Invoke();
        PhysicsModuleInterface* published = GetPhysicsModuleInterface();
        ASSERT_NE(published, nullptr);
        registry.initialize.Invoke();
        EXPECT_EQ(GetPhysicsModuleInterface(), published) << "a published object is kept";

        // The published object is the module's: its release takes cooked meshes back.
        physx::PxPhysics* physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, nullptr);
        physx::PxCooking* cooking = physx::PxCreateCooking(physx::PX_PHYSICS_VERSION, *physics, {});
        const physx::PxVec3 points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const std::uint16_t triangle[3] = {0, 1, 2};
        physx::PxTriangleMeshDesc desc;
        desc.points = {sizeof(physx::PxVec3), 3, points};
        desc.triangles = {6, 1, triangle};
        desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
        physx::PxDefaultMemoryOutputStream out;
        ASSERT_TRUE(cooking->cookTriangleMesh(desc, out));
        physx::PxDefaultMemoryInputData in(out.getData(), out.getSize());
        physx::PxTriangleMesh* mesh = physics->createTriangleMesh(in);
        ASSERT_NE(mesh, nullptr);
        published->ReleaseTriangleMesh(mesh);
        EXPECT_EQ(physics->getNbTriangleMeshes(), 0u);

        registry.cleanup.Invoke();
        EXPECT_EQ(GetPhysicsModuleInterface(), nullptr);
    });
}

TEST(PhysicsModuleRegistrationTest, TheCollidersRegisterWithTheClassesAndNotWithoutARegistry)
{
    EXPECT_IN_CHILD_PROCESS({
        RegisterPhysicsModule();
        CallbackRegistry& registry = GetCallbackRegistry();
        {
            LogCapture log;
            registry.runOnce.Invoke(registry);
            EXPECT_TRUE(log.Entries().empty()) << "no registry, nothing to add and nothing to report";
        }
        ASSERT_TRUE(ObjectModuleInitialize());
        RegisterAllClasses();
        registry.runOnce.Invoke(registry);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        struct Expected
        {
            const char* name;
            ClassID classID;
            bool isAbstract;
        };
        for (const Expected& e : {Expected{"Collider", 56, true}, Expected{"MeshCollider", 64, false},
                                  Expected{"BoxCollider", 65, false}, Expected{"SphereCollider", 135, false},
                                  Expected{"CapsuleCollider", 136, false}})
        {
            const TypeInfo* type = FindTypeByName(e.name);
            ASSERT_NE(type, nullptr) << e.name;
            EXPECT_EQ(type->classID, e.classID);
            EXPECT_EQ(type->isAbstract, e.isAbstract);
            EXPECT_EQ(type->isSealed, !e.isAbstract);
            EXPECT_TRUE(type->IsDerivedFrom(FindTypeByName("Component")));
            if (!e.isAbstract)
            {
                EXPECT_TRUE(type->IsDerivedFrom(FindTypeByName("Collider")));
            }
        }
    });
}
