#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A small class tree of test-only classes, each with its own storage so no engine class is touched.
struct TestClass
{
    const char* name;
    ClassID classID;
    int baseIndex; // into the same table; -1 = no base
    bool isAbstract;
};

// Registration order deliberately puts derived classes before their bases.
const TestClass kTestClasses[] = {
    {"Object", 0, -1, true},          // 0
    {"Transform", 4, 3, false},       // 1
    {"Behaviour", 8, 3, true},        // 2
    {"Component", 2, 8, false},       // 3
    {"MonoBehaviour", 114, 2, false}, // 4
    {"Renderer", 25, 3, true},        // 5
    {"GameObject", 1, 8, false},      // 6
    {"NamedObject", 130, 8, true},    // 7
    {"EditorExtension", 18, 0, true}, // 8
    {"Mesh", 43, 7, false},           // 9
    {"RectTransform", 224, 1, false}, // 10
};
constexpr int kTestClassCount = sizeof(kTestClasses) / sizeof(kTestClasses[0]);

class TypeRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateTypeRegistry());
        m_Storage.assign(kTestClassCount + 64, TypeInfo());
    }
    void TearDown() override { DestroyTypeRegistry(); }

    TypeRegistry& Registry() { return *GetTypeRegistry(); }

    TypeRegistrationRecord Record(int index) const
    {
        TypeRegistrationRecord record;
        const TestClass& c = kTestClasses[index];
        record.base = c.baseIndex < 0 ? nullptr : &m_Storage[c.baseIndex];
        record.name = c.name;
        record.classID = c.classID;
        record.size = 16;
        record.isAbstract = c.isAbstract;
        record.storage = const_cast<TypeInfo*>(&m_Storage[index]);
        return record;
    }

    void RegisterInOrder(const std::vector<int>& order)
    {
        for (int index : order)
        {
            TypeRegistrationRecord record = Record(index);
            Registry().RegisterClass(&record);
        }
    }

    void RegisterAll()
    {
        std::vector<int> order;
        for (int i = 0; i < kTestClassCount; ++i)
            order.push_back(i);
        RegisterInOrder(order);
    }

    const TypeInfo& Type(int index) const { return m_Storage[index]; }

    std::vector<TypeInfo> m_Storage;
};

TEST_F(TypeRegistryTest, UnregisteredTypeInfoReadsAsThePlaceholderImage)
{
    const TypeInfo fresh;
    EXPECT_STREQ(fresh.name, "[UNREGISTERED]");
    EXPECT_STREQ(fresh.namespaceName, "");
    EXPECT_EQ(fresh.classID, -1);
    EXPECT_EQ(fresh.size, -1);
    EXPECT_EQ(fresh.typeIndex, 0x80000000u);
    EXPECT_EQ(fresh.descendantCount, 0u);
    EXPECT_EQ(fresh.base, nullptr);
    EXPECT_EQ(fresh.factory, nullptr);
}

TEST_F(TypeRegistryTest, NumberingGivesContiguousRangesWithSiblingsInByteOrder)
{
    RegisterAll();
    ASSERT_TRUE(Registry().AssignTypeIndices());

    EXPECT_EQ(Type(0).typeIndex, 0u);
    EXPECT_EQ(Type(0).descendantCount, static_cast<std::uint32_t>(kTestClassCount));
    // Component's children Behaviour, Renderer, Transform follow each other in strcmp order.
    const TypeInfo& component = Type(3);
    const TypeInfo& behaviour = Type(2);
    const TypeInfo& renderer = Type(5);
    const TypeInfo& transform = Type(1);
    EXPECT_EQ(behaviour.typeIndex, component.typeIndex + 1);
    EXPECT_EQ(renderer.typeIndex, behaviour.typeIndex + behaviour.descendantCount);
    EXPECT_EQ(transform.typeIndex, renderer.typeIndex + renderer.descendantCount);
    EXPECT_EQ(component.descendantCount,
              6u); // itself, Behaviour, MonoBehaviour, Renderer, Transform, RectTransform
    EXPECT_EQ(Type(9).descendantCount, 1u); // a leaf

    EXPECT_TRUE(transform.IsDerivedFrom(&component));
    EXPECT_FALSE(transform.IsDerivedFrom(&behaviour));
    EXPECT_TRUE(Type(10).IsDerivedFrom(&transform));
    EXPECT_TRUE(Type(4).IsDerivedFrom(&Type(0)));
    EXPECT_FALSE(component.IsDerivedFrom(&transform));
    EXPECT_FALSE(Type(6).IsDerivedFrom(&component));
    // An unnumbered index fails against every numbered class.
    EXPECT_FALSE(TypeInfo::IsTypeIndexDerivedFrom(kUndefinedTypeIndex, &Type(0)));

    const RuntimeTypeArray& runtimeTypes = GetRuntimeTypes();
    ASSERT_EQ(runtimeTypes.count, static_cast<std::uint32_t>(kTestClassCount));
    for (int i = 0; i < kTestClassCount; ++i)
        EXPECT_EQ(runtimeTypes.types[Type(i).typeIndex], &Type(i)) << kTestClasses[i].name;
}

TEST_F(TypeRegistryTest, NumberingDoesNotDependOnRegistrationOrder)
{
    std::vector<int> order;
    for (int i = 0; i < kTestClassCount; ++i)
        order.push_back(i);
    RegisterInOrder(order);
    ASSERT_TRUE(Registry().AssignTypeIndices());
    std::vector<std::uint32_t> expected;
    for (int i = 0; i < kTestClassCount; ++i)
        expected.push_back(Type(i).typeIndex);

    const std::vector<std::vector<int>> orders = {
        {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {4, 10, 0, 2, 6, 1, 9, 3, 8, 5, 7},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0},
    };
    for (const std::vector<int>& other : orders)
    {
        DestroyTypeRegistry();
        ASSERT_TRUE(CreateTypeRegistry());
        RegisterInOrder(other);
        ASSERT_TRUE(Registry().AssignTypeIndices());
        for (int i = 0; i < kTestClassCount; ++i)
            EXPECT_EQ(Type(i).typeIndex, expected[i]) << kTestClasses[i].name;
    }
}

TEST_F(TypeRegistryTest, SiblingsAreOrderedByBytesNotByLetters)
{
    RegisterInOrder({0});
    const char* names[] = {"alpha", "Beta", "Alpha", "beta2", "Beta"};
    // "Beta" twice under different ClassIDs: equal names sit next to each other.
    for (int i = 0; i < 5; ++i)
    {
        TypeRegistrationRecord record;
        record.base = &m_Storage[0];
        record.name = names[i];
        record.classID = 1000 + i;
        record.storage = &m_Storage[kTestClassCount + i];
        Registry().RegisterClass(&record);
    }
    ASSERT_TRUE(Registry().AssignTypeIndices());
    auto index = [&](int i) { return m_Storage[kTestClassCount + i].typeIndex; };
    // strcmp order: "Alpha" < "Beta" < "alpha" < "beta2".
    EXPECT_EQ(index(2), 1u);
    EXPECT_EQ(std::min(index(1), index(4)), 2u);
    EXPECT_EQ(std::max(index(1), index(4)), 3u);
    EXPECT_EQ(index(0), 4u);
    EXPECT_EQ(index(3), 5u);
}

TEST_F(TypeRegistryTest, NonObjectTypesAreNumberedAsRootsAfterObject)
{
    RegisterAll();
    TypeInfo& intType = m_Storage[kTestClassCount];
    TypeInfo& vectorType = m_Storage[kTestClassCount + 1];
    Registry().RegisterNonObjectType(100000, &intType, "int", "");
    Registry().RegisterNonObjectType(100005, &vectorType, "Vector3f", "");
    ASSERT_TRUE(Registry().AssignTypeIndices());

    EXPECT_EQ(intType.size, 0);
    EXPECT_EQ(intType.base, nullptr);
    EXPECT_EQ(intType.descendantCount, 1u);
    EXPECT_EQ(vectorType.descendantCount, 1u);
    EXPECT_GE(intType.typeIndex, Type(0).descendantCount);
    EXPECT_GE(vectorType.typeIndex, Type(0).descendantCount);
    EXPECT_NE(intType.typeIndex, vectorType.typeIndex);
    EXPECT_EQ(GetRuntimeTypes().count, static_cast<std::uint32_t>(kTestClassCount + 2));
    EXPECT_EQ(FindTypeByClassID(100005), &vectorType);
    EXPECT_EQ(FindTypeByName("int"), &intType);
    EXPECT_FALSE(intType.IsDerivedFrom(&Type(0)));
}

TEST_F(TypeRegistryTest, ClassIDConflictIsReportedAndTheLaterClassWins)
{
    LogCapture capture;
    RegisterAll();
    TypeInfo& intruder = m_Storage[kTestClassCount];
    TypeRegistrationRecord record;
    record.base = &m_Storage[3];
    record.name = "Intruder";
    record.classID = 4; // Transform's
    record.storage = &intruder;
    Registry().RegisterClass(&record);

    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "ClassID 4 (Intruder) conflicts with that of another class (Transform). "
                                  "Please resolve the conflict.");
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(FindTypeByClassID(4), &intruder);
    // Both names stay findable.
    EXPECT_EQ(FindTypeByName("Intruder"), &intruder);
    EXPECT_EQ(FindTypeByName("Transform"), &Type(1));
}

TEST_F(TypeRegistryTest, ReservedClassIDNameIsReportedWhenAClassTakesIt)
{
    LogCapture capture;
    Registry().RegisterClassIDName(777, "Reserved");
    TypeRegistrationRecord record;
    record.name = "Latecomer";
    record.classID = 777;
    record.storage = &m_Storage[kTestClassCount];
    Registry().RegisterClass(&record);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "ClassID 777 (Latecomer) conflicts with that of another class (Reserved). "
                                  "Please resolve the conflict.");
    EXPECT_EQ(FindTypeByClassID(777), &m_Storage[kTestClassCount]);
}

TEST_F(TypeRegistryTest, RegistrationWithEmptyKeysIsRefused)
{
    LogCapture capture;
    TypeRegistrationRecord record;
    record.name = "NoID"; // classID stays -1
    record.storage = &m_Storage[kTestClassCount];
    Registry().RegisterClass(&record);
    record.classID = 55;
    record.name = nullptr;
    Registry().RegisterClass(&record);
    EXPECT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(FindTypeByClassID(55), nullptr);
    EXPECT_EQ(FindTypeByClassID(-1), nullptr);
    EXPECT_EQ(FindTypeByName("NoID"), nullptr);
}

TEST_F(TypeRegistryTest, FindTypeByNameModes)
{
    RegisterAll();
    struct Case
    {
        const char* name;
        int mode;
        int expected; // index into the test classes; -1 = none
    };
    const Case cases[] = {
        {"Transform", 0, 1}, {"transform", 0, -1}, {"transform", 1, 1}, {"MONOBEHAVIOUR", 1, 4},
        {"Transfor", 1, -1}, {"Unknown", 0, -1},   {"", 0, -1},         {nullptr, 0, -1},
        {nullptr, 1, -1},
    };
    for (const Case& c : cases)
    {
        const TypeInfo* expected = c.expected < 0 ? nullptr : &Type(c.expected);
        EXPECT_EQ(FindTypeByName(c.name, c.mode), expected)
            << (c.name ? c.name : "(null)") << " mode " << c.mode;
    }
}

TEST_F(TypeRegistryTest, FindAllDerivedClassesListsTheRangeAndCanSkipAbstract)
{
    RegisterAll();
    ASSERT_TRUE(Registry().AssignTypeIndices());

    auto names = [](const dynamic_array<const TypeInfo*>& types)
    {
        std::vector<std::string> result;
        for (const TypeInfo* t : types)
            result.push_back(t->name);
        return result;
    };
    dynamic_array<const TypeInfo*> all;
    FindAllDerivedClasses(&Type(3), all, 0);
    EXPECT_EQ(names(all), (std::vector<std::string>{"Component", "Behaviour", "MonoBehaviour", "Renderer",
                                                    "Transform", "RectTransform"}));
    dynamic_array<const TypeInfo*> concrete;
    FindAllDerivedClasses(&Type(3), concrete, 1);
    EXPECT_EQ(names(concrete),
              (std::vector<std::string>{"Component", "MonoBehaviour", "Transform", "RectTransform"}));

    dynamic_array<ClassID> ids;
    ids.push_back(-7); // earlier contents stay
    Registry().FindAllDerivedClassIDs(8, ids, false);
    EXPECT_EQ(std::vector<ClassID>(ids.begin(), ids.end()), (std::vector<ClassID>{-7, 8, 114}));
    Registry().FindAllDerivedClassIDs(9999, ids, false);
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(TypeRegistryTest, UnregisteredClassIDsGetOneLastingPlaceholderEach)
{
    const TypeInfo* first = GetUnregisteredTypeForClassID(12345);
    const TypeInfo* second = GetUnregisteredTypeForClassID(12345);
    const TypeInfo* other = GetUnregisteredTypeForClassID(54321);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(first->classID, 12345);
    EXPECT_STREQ(first->name, "[UNREGISTERED]");
    EXPECT_EQ(first->size, -1);
    EXPECT_EQ(first->typeIndex, kUndefinedTypeIndex);
    EXPECT_EQ(FindTypeByClassID(12345), nullptr);

    // -1 is the maps' empty key; it still gets a readable record and leaves the map usable.
    const TypeInfo* emptyKey = GetUnregisteredTypeForClassID(-1);
    ASSERT_NE(emptyKey, nullptr);
    EXPECT_EQ(emptyKey->classID, -1);
    EXPECT_EQ(GetUnregisteredTypeForClassID(12345), first);
}

TEST_F(TypeRegistryTest, PlaceholdersFromManyThreadsAreTheSameRecord)
{
    constexpr int kThreads = 4;
    constexpr int kIDs = 64;
    std::vector<std::vector<const TypeInfo*>> seen(kThreads, std::vector<const TypeInfo*>(kIDs));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&seen, t]
            {
                for (int i = 0; i < kIDs; ++i)
                {
                    const int id = 50000 + ((i * 7 + t) % kIDs);
                    seen[t][id - 50000] = GetUnregisteredTypeForClassID(id);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kIDs; ++i)
    {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(seen[0][i]->classID, 50000 + i);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][i], seen[0][i]);
    }
}

TEST_F(TypeRegistryTest, StubsAreFoundByClassIDOnlyAndNeverNumbered)
{
    RegisterAll();
    TypeInfo& stub = m_Storage[kTestClassCount];
    Registry().RegisterTypeStub(3000, &stub, "StubClass", "Moxel");
    ASSERT_TRUE(Registry().AssignTypeIndices());
    EXPECT_EQ(FindTypeByClassID(3000), &stub);
    EXPECT_EQ(FindTypeByName("StubClass"), nullptr);
    EXPECT_EQ(FindTypeByName("stubclass", 1), nullptr);
    EXPECT_TRUE(stub.isStripped);
    EXPECT_EQ(stub.size, -1);
    EXPECT_STREQ(stub.namespaceName, "Moxel");
    EXPECT_EQ(stub.typeIndex, kUndefinedTypeIndex);
    EXPECT_EQ(GetRuntimeTypes().count, static_cast<std::uint32_t>(kTestClassCount));
}

std::vector<std::string> s_HookCalls;

template <int N>
void InitHook()
{
    s_HookCalls.push_back("init" + std::to_string(N));
}
template <int N>
void PostHook()
{
    s_HookCalls.push_back("post" + std::to_string(N));
}
template <int N>
void CleanupHook()
{
    s_HookCalls.push_back("cleanup" + std::to_string(N));
}

TEST_F(TypeRegistryTest, ClassHooksRunByClassIDAndCleanupInReverse)
{
    s_HookCalls.clear();
    struct HookedClass
    {
        ClassID classID;
        ClassHookFunction* init;
        ClassHookFunction* post;
        ClassHookFunction* cleanup;
    };
    // Registered out of order; negative IDs sort as signed numbers.
    const HookedClass classes[] = {
        {300, &InitHook<300>, nullptr, &CleanupHook<300>},
        {-5, &InitHook<-5>, &PostHook<-5>, &CleanupHook<-5>},
        {20, nullptr, &PostHook<20>, nullptr},
        {7, &InitHook<7>, nullptr, &CleanupHook<7>},
        {9, nullptr, nullptr, nullptr},
    };
    int slot = kTestClassCount;
    for (const HookedClass& c : classes)
    {
        TypeRegistrationRecord record;
        record.name = "Hooked";
        record.classID = c.classID;
        record.storage = &m_Storage[slot++];
        record.initializeHook = c.init;
        record.postInitializeHook = c.post;
        record.cleanupHook = c.cleanup;
        Registry().RegisterClass(&record);
    }
    Registry().InitializeAllClasses();
    Registry().PostInitializeAllClasses();
    Registry().CleanupAllClasses();
    EXPECT_EQ(s_HookCalls, (std::vector<std::string>{"init-5", "init7", "init300", "post-5", "post20",
                                                     "cleanup300", "cleanup7", "cleanup-5"}));

    // Registering a ClassID again replaces all three of its hooks.
    s_HookCalls.clear();
    TypeRegistrationRecord again;
    again.name = "Hooked";
    again.classID = 7;
    again.storage = &m_Storage[slot];
    again.postInitializeHook = &PostHook<7>;
    {
        LogCapture capture; // the ClassID conflict is reported; not what this test looks at
        Registry().RegisterClass(&again);
    }
    Registry().InitializeAllClasses();
    Registry().PostInitializeAllClasses();
    EXPECT_EQ(s_HookCalls, (std::vector<std::string>{"init-5", "init300", "post-5", "post7", "post20"}));
}

TEST_F(TypeRegistryTest, ClassWithAnUnregisteredBaseIsReportedAndLeftUnnumbered)
{
    LogCapture capture;
    RegisterAll();
    TypeInfo neverRegistered;
    TypeRegistrationRecord orphan;
    orphan.base = &neverRegistered;
    orphan.name = "Orphan";
    orphan.classID = 4000;
    orphan.storage = &m_Storage[kTestClassCount];
    Registry().RegisterClass(&orphan);
    TypeRegistrationRecord child;
    child.base = &m_Storage[kTestClassCount];
    child.name = "OrphanChild";
    child.classID = 4001;
    child.storage = &m_Storage[kTestClassCount + 1];
    Registry().RegisterClass(&child);

    EXPECT_FALSE(Registry().AssignTypeIndices());
    EXPECT_GE(capture.Entries().size(), 1u);
    EXPECT_NE(capture.Entries()[0].message.find("Orphan"), std::string::npos);
    EXPECT_EQ(m_Storage[kTestClassCount].typeIndex, kUndefinedTypeIndex);
    EXPECT_EQ(m_Storage[kTestClassCount + 1].typeIndex, kUndefinedTypeIndex);
    // The rest of the tree is numbered as usual.
    EXPECT_EQ(Type(0).typeIndex, 0u);
    EXPECT_EQ(Type(0).descendantCount, static_cast<std::uint32_t>(kTestClassCount));
    EXPECT_EQ(GetRuntimeTypes().count, static_cast<std::uint32_t>(kTestClassCount));
}

TEST_F(TypeRegistryTest, MoreClassesThanTheRuntimeTableHoldsFailsTheNumbering)
{
    LogCapture capture;
    const int count = RuntimeTypeArray::kMaxRuntimeTypes + 8;
    std::vector<TypeInfo> storage(count);
    std::vector<std::string> names(count);
    for (int i = 0; i < count; ++i)
    {
        names[i] = "Value" + std::to_string(i);
        Registry().RegisterNonObjectType(200000 + i, &storage[i], names[i].c_str(), "");
    }
    EXPECT_FALSE(Registry().AssignTypeIndices());
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
    EXPECT_EQ(GetRuntimeTypes().count, RuntimeTypeArray::kMaxRuntimeTypes);
    for (std::uint32_t i = 0; i < GetRuntimeTypes().count; ++i)
        EXPECT_EQ(GetRuntimeTypes().types[i]->typeIndex, i);
}

} // namespace
