#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/ObjectLookup.h"

namespace
{
// Module classes the rules name, registered here under their engine names beside the core
// classes. Rigidbody2D is left out on purpose, so the rules naming it must add nothing.
struct ModuleClass
{
    const char* name;
    ClassID classID;
    const char* baseName;
    bool isAbstract;
};

const ModuleClass kModuleClasses[] = {
    {"Rigidbody", 54, "Component", false},
    {"Collider", 56, "Component", true},
    {"BoxCollider", 65, "Collider", false},
    {"BoxColliderVariant", 9401, "BoxCollider", false},
    {"Joint", 57, "Component", true},
    {"HingeJoint", 59, "Joint", false},
    {"ConstantForce", 75, "Behaviour", false},
    {"Collider2D", 53, "Behaviour", true},
    {"BoxCollider2D", 61, "Collider2D", false},
    {"Joint2D", 230, "Behaviour", true},
    {"AnchoredJoint2D", 229, "Joint2D", true},
    {"HingeJoint2D", 233, "AnchoredJoint2D", false},
    {"Effector2D", 248, "Behaviour", true},
    {"AreaEffector2D", 249, "Effector2D", false},
    {"PointEffector2D", 250, "Effector2D", false},
    {"AudioBehaviour", 180, "Behaviour", true},
    {"AudioSource", 82, "AudioBehaviour", false},
    {"AudioLowPassFilter", 169, "Behaviour", false},
    {"TextMesh", 102, "Component", false},
    {"Canvas", 223, "Behaviour", false},
    // In no table: it takes the rules of the core class it derives from.
    {"CustomRenderer", 9402, "Renderer", false},
};

TypeInfo s_ModuleStorage[std::size(kModuleClasses)];

class ComponentRequirementsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        RegisterAllClasses();
        for (size_t i = 0; i < std::size(kModuleClasses); ++i)
        {
            const ModuleClass& entry = kModuleClasses[i];
            const TypeInfo* base = FindTypeByName(entry.baseName);
            ASSERT_NE(base, nullptr) << entry.baseName;
            TypeRegistrationRecord record;
            record.base = base;
            record.factory = &ProduceNoObject;
            record.name = entry.name;
            record.classID = entry.classID;
            record.size = 0;
            record.isAbstract = entry.isAbstract;
            record.storage = &s_ModuleStorage[i];
            GetTypeRegistry()->RegisterClass(&record);
        }
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        CreateComponentRequirementMaps();
    }

    void TearDown() override
    {
        DestroyComponentRequirementMaps();
        ObjectModuleCleanup();
    }

    static const TypeInfo* Type(const char* name)
    {
        const TypeInfo* type = FindTypeByName(name);
        EXPECT_NE(type, nullptr) << name;
        return type;
    }

    static std::vector<std::string> Names(const ComponentTypeList& list)
    {
        std::vector<std::string> names;
        for (const TypeInfo* type : list)
            names.push_back(type->name);
        return names;
    }

    static bool Contains(const ComponentTypeList& list, const TypeInfo* type)
    {
        for (const TypeInfo* entry : list)
        {
            if (entry == type)
                return true;
        }
        return false;
    }
};

typedef std::vector<std::string> NameList;

struct RuleCase
{
    const char* className;
    NameList expected; // in ClassID order
};

TEST_F(ComponentRequirementsTest, RequiredClassesPassToDerivedClassesOnceEachInClassIDOrder)
{
    const RuleCase cases[] = {
        // Through its own row and through Renderer's.
        {"MeshRenderer", {"Transform"}},
        {"TextMesh", {"Transform", "MeshRenderer"}},
        {"CustomRenderer", {"Transform"}},
        {"Camera", {"Transform"}},
        {"FlareLayer", {"Camera"}},
        {"Canvas", {"RectTransform"}},
        {"HingeJoint", {"Rigidbody"}},
        {"ConstantForce", {"Rigidbody"}},
        // The abstract base is required; adding components refuses it later.
        {"AudioLowPassFilter", {"AudioBehaviour"}},
        // The Rigidbody2D rows name a class this build lacks.
        {"HingeJoint2D", {"Transform"}},
        {"Transform", {}},
        {"GameObject", {}},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(Names(FindRequiredComponents(Type(c.className))), c.expected) << c.className;
    EXPECT_TRUE(Type("AudioBehaviour")->isAbstract);
}

TEST_F(ComponentRequirementsTest, ConflictsPassToDerivedClassesAndAreSymmetricOnlyWhereListedSo)
{
    const RuleCase cases[] = {
        {"BoxCollider2D", {"Rigidbody", "Collider", "Joint", "ConstantForce"}},
        // Abstract classes in a subtree take the rules too.
        {"AnchoredJoint2D", {"Rigidbody", "Collider", "Joint", "ConstantForce"}},
        {"AreaEffector2D", {"Rigidbody", "Collider", "Effector2D"}},
        {"Effector2D", {"Rigidbody", "Collider", "Effector2D"}},
        // Rigidbody2D is not registered, so neither side of its pairs is entered.
        {"Rigidbody", {"Collider2D", "Joint2D"}},
        {"BoxColliderVariant", {"Collider2D", "Joint2D"}},
        {"SpriteRenderer", {"MeshRenderer", "MeshFilter"}},
        {"MeshFilter", {"TextMesh", "SpriteRenderer"}},
        {"MeshRenderer", {"SpriteRenderer"}},
        {"TextMesh", {"MeshFilter"}},
        {"Camera", {}},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(Names(FindConflictingComponents(Type(c.className))), c.expected) << c.className;

    // An effector conflicts with any other one through the base in its list.
    const ComponentTypeList& area = FindConflictingComponents(Type("AreaEffector2D"));
    EXPECT_TRUE(Type("PointEffector2D")->IsDerivedFrom(area.back()));
}

TEST_F(ComponentRequirementsTest, MultipleInclusionHoldsForTheListedClassesExactly)
{
    const struct
    {
        const char* className;
        bool allowed;
    } cases[] = {
        {"BoxCollider", true},         {"HingeJoint", true}, {"AudioSource", true},
        {"MonoBehaviour", true},       {"Skybox", true},     {"NetworkView", true},
        {"Collider", false},           {"Rigidbody", false}, {"Camera", false},
        {"BoxColliderVariant", false}, {"Transform", false}, {"AudioBehaviour", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllowsMultipleInclusion(Type(c.className)), c.allowed) << c.className;
    EXPECT_FALSE(AllowsMultipleInclusion(nullptr));
}

TEST_F(ComponentRequirementsTest, EveryResolvableTableEntryReachesTheWholeSubtreeOfItsClass)
{
    const ComponentRequirementTable table = GetComponentRequirementTable();
    ASSERT_NE(table.entries, nullptr);
    int applied = 0;
    for (int i = 0; i < table.count; ++i)
    {
        const TypeInfo* owner = FindTypeByName(table.entries[i].className);
        const TypeInfo* required = FindTypeByName(table.entries[i].requiredClassName);
        if (owner == nullptr || required == nullptr)
            continue;
        ++applied;
        dynamic_array<const TypeInfo*> subtree(kMemTempAlloc);
        FindAllDerivedClasses(owner, subtree, 0);
        for (const TypeInfo* type : subtree)
            EXPECT_TRUE(Contains(FindRequiredComponents(type), required))
                << type->name << " lacks " << required->name;
    }
    // The core classes alone resolve a good part of the table.
    EXPECT_GT(applied, 10);

    // Lists are sorted and hold each class once.
    for (uint32_t i = 0; i < GetRuntimeTypes().count; ++i)
    {
        const ComponentTypeList& list = FindRequiredComponents(GetRuntimeTypes().types[i]);
        for (size_t k = 1; k < list.size(); ++k)
            EXPECT_LT(list[k - 1]->classID, list[k]->classID) << GetRuntimeTypes().types[i]->name;
    }
}

TEST_F(ComponentRequirementsTest, MapsAreBuiltOnceAndReadTheRegistryAgainAfterARestart)
{
    const TypeInfo* hinge2D = Type("HingeJoint2D");
    const ComponentTypeList& before = FindRequiredComponents(hinge2D);
    EXPECT_EQ(Names(before), NameList{"Transform"});

    // Without storage every query answers empty.
    DestroyComponentRequirementMaps();
    EXPECT_TRUE(FindRequiredComponents(hinge2D).empty());
    EXPECT_TRUE(FindConflictingComponents(Type("BoxCollider2D")).empty());
    EXPECT_FALSE(AllowsMultipleInclusion(Type("BoxCollider")));

    // A registry that has Rigidbody2D: the rules naming it now apply.
    ObjectModuleCleanup();
    ASSERT_TRUE(ObjectModuleInitialize());
    RegisterAllClasses();
    TypeInfo rigidbody2DStorage;
    TypeInfo joint2DStorage;
    TypeRegistrationRecord record;
    record.base = FindTypeByName("Component");
    record.factory = &ProduceNoObject;
    record.name = "Rigidbody2D";
    record.classID = 50;
    record.storage = &rigidbody2DStorage;
    GetTypeRegistry()->RegisterClass(&record);
    record.base = FindTypeByName("Behaviour");
    record.name = "Joint2D";
    record.classID = 230;
    record.isAbstract = true;
    record.storage = &joint2DStorage;
    GetTypeRegistry()->RegisterClass(&record);
    ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    CreateComponentRequirementMaps();

    EXPECT_EQ(Names(FindRequiredComponents(&joint2DStorage)), (NameList{"Transform", "Rigidbody2D"}));
    EXPECT_EQ(Names(FindConflictingComponents(&rigidbody2DStorage)), NameList{});
    DestroyComponentRequirementMaps();
    ObjectModuleCleanup();
    ASSERT_TRUE(ObjectModuleInitialize());
}
} // namespace
