#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/RenamedFields.h"

namespace
{
std::vector<std::string> OldNames(const char* typeName, const char* newName)
{
    std::vector<std::string> names;
    if (const RenamedFieldSet* set = FindRenamedFieldSet(GetRenamedFieldMap(), typeName, newName))
        names.assign(set->begin(), set->end());
    return names;
}

class RenamedFieldsTest : public testing::Test
{
protected:
    void SetUp() override { InitializeRenamedFieldMap(); }
    void TearDown() override { CleanupRenamedFieldMap(); }
};

TEST_F(RenamedFieldsTest, OldNamesAreKeptOncePerTypeAndNewName)
{
    RegisterRenamedField("PhysicsManager", "m_SolverVelocityIterationCount",
                         "m_DefaultSolverVelocityIterations");
    RegisterRenamedField("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    RegisterRenamedField("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    // Keys compare by content: another copy of the type name finds the same entry.
    const std::string typeName = "PhysicsManager";
    EXPECT_EQ(OldNames(typeName.c_str(), "m_DefaultSolverVelocityIterations"),
              (std::vector<std::string>{"m_SolverVelocityIterationCount", "m_SolverVelocityIterations"}));
    EXPECT_TRUE(OldNames("PhysicsManager", "m_BounceThreshold").empty());
    EXPECT_TRUE(OldNames("Camera", "m_DefaultSolverVelocityIterations").empty());
    EXPECT_EQ(FindRenamedFieldSet(nullptr, "PhysicsManager", "m_DefaultSolverVelocityIterations"), nullptr);
}

TEST_F(RenamedFieldsTest, CleanupEmptiesTheTableAndRegistrationCreatesItAgain)
{
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
    CleanupRenamedFieldMap();
    EXPECT_EQ(GetRenamedFieldMap(), nullptr);
    RegisterRenamedField("Light", "m_Color", "m_ColorFilter");
    EXPECT_TRUE(OldNames("Camera", "orthographic").empty());
    EXPECT_EQ(OldNames("Light", "m_ColorFilter"), (std::vector<std::string>{"m_Color"}));
}

TypeInfo s_JointType;
TypeInfo s_HingeType;
TypeInfo s_AnchoredType;
TypeInfo s_SpringType;

class RenamedFieldsForDerivedClassesTest : public RenamedFieldsTest
{
protected:
    void SetUp() override
    {
        RenamedFieldsTest::SetUp();
        ASSERT_TRUE(ObjectModuleInitialize());
        // Joint (abstract) <- Hinge, Anchored (abstract) <- Spring
        Register("Joint", 9401, TypeOf<Object>(), &s_JointType, true);
        Register("Hinge", 9402, &s_JointType, &s_HingeType, false);
        Register("Anchored", 9403, &s_JointType, &s_AnchoredType, true);
        Register("Spring", 9404, &s_AnchoredType, &s_SpringType, false);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }
    void TearDown() override
    {
        ObjectModuleCleanup();
        RenamedFieldsTest::TearDown();
    }
    static void Register(const char* name, ClassID classID, const TypeInfo* base, TypeInfo* storage,
                         bool isAbstract)
    {
        TypeRegistrationRecord record;
        record.base = base;
        record.name = name;
        record.classID = classID;
        record.size = 0;
        record.isAbstract = isAbstract;
        record.storage = storage;
        GetTypeRegistry()->RegisterClass(&record);
    }
};

TEST_F(RenamedFieldsForDerivedClassesTest, EveryConcreteDescendantGetsTheRename)
{
    ASSERT_TRUE(RegisterRenamedFieldForDerivedClasses("Joint", "m_CollideConnected", "m_EnableCollision"));
    const std::vector<std::string> expected{"m_CollideConnected"};
    EXPECT_EQ(OldNames("Hinge", "m_EnableCollision"), expected);
    EXPECT_EQ(OldNames("Spring", "m_EnableCollision"), expected);
    EXPECT_TRUE(OldNames("Joint", "m_EnableCollision").empty());
    EXPECT_TRUE(OldNames("Anchored", "m_EnableCollision").empty());
}

TEST_F(RenamedFieldsForDerivedClassesTest, AnUnknownBaseClassIsReported)
{
    LogCapture log;
    // The name must match exactly.
    EXPECT_FALSE(RegisterRenamedFieldForDerivedClasses("joint", "m_CollideConnected", "m_EnableCollision"));
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("'joint'"), std::string::npos);
    EXPECT_TRUE(OldNames("Hinge", "m_EnableCollision").empty());
}
} // namespace
