// Script caches over the real runtime: one shared, counted cache per class with its script type,
// execution order and RPC names, made once also when two threads ask for it at once.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodTable.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Threads/Thread.h"

namespace
{
int s_CreatedCaches = 0;
void CountCreatedCache(MonoScriptCache&)
{
    ++s_CreatedCaches;
}

std::vector<std::string> s_RPCNames;
void RecordRPCName(const char* name)
{
    s_RPCNames.push_back(name);
}

class MonoScriptCacheTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        s_CreatedCaches = 0;
        GetGlobalCallbackLists().scriptCacheCreated.Register(&CountCreatedCache);
    }
    void TearDown() override
    {
        GetGlobalCallbackLists().scriptCacheCreated.Unregister(&CountCreatedCache);
        SetScriptRPCRegistrationCallback(nullptr);
        ScriptObjectTest::TearDown();
    }
};

TEST_F(MonoScriptCacheTest, ClassesAreClassifiedAndOnlyScriptClassesGetMethodsAndTheirDefaultOrder)
{
    MonoClass* closedGeneric = mono_class_from_mono_type(
        mono_field_get_type(mono_class_get_field_from_name(TestClass("GenericHolder"), "closed")));
    ASSERT_NE(closedGeneric, nullptr);
    const struct
    {
        MonoClass* klass;
        int type;
        int executionOrder;
        bool hasMethods;
    } cases[] = {
        {TestClass("PlainBehaviour"), kScriptTypeMonoBehaviour, 0, true},
        {TestClass("OrderedBehaviour"), kScriptTypeMonoBehaviour, 7, true},
        {TestClass("PlainScriptable"), kScriptTypeScriptableObject, 0, true},
        // Neither the table nor the order attribute is read for the classes that cannot be scripts.
        {TestClass("AbstractOrderedBehaviour"), kScriptTypeAbstract, 0, false},
        {TestClass("IBehaviourLike"), kScriptTypeAbstract, 0, false},
        {TestClass("GenericBehaviour`1"), kScriptTypeGeneric, 0, false},
        {closedGeneric, kScriptTypeGeneric, 0, false},
        {TestClass("NotABehaviour"), kScriptTypeNotABehaviour, 0, false},
        {nullptr, kScriptTypeMissing, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.klass != nullptr ? mono_class_get_name(c.klass) : "null");
        ASSERT_TRUE(c.klass != nullptr || c.type == kScriptTypeMissing);
        const int createdBefore = s_CreatedCaches;
        MonoScriptCache* cache = GetOrCreateScriptCache(c.klass, nullptr, 0);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->klass, c.klass);
        EXPECT_EQ(cache->scriptType, c.type);
        EXPECT_EQ(cache->executionOrder, c.executionOrder);
        EXPECT_EQ(cache->methods.empty(), !c.hasMethods);
        EXPECT_EQ(s_CreatedCaches - createdBefore, c.hasMethods ? 1 : 0) << "created callbacks, valid types only";
        EXPECT_EQ(ClassifyScriptClass(c.klass), c.type);
        cache->Release();
    }
}

TEST_F(MonoScriptCacheTest, OneCacheIsSharedPerClassAndTheLastNonZeroOrderWins)
{
    MonoClass* plain = TestClass("PlainBehaviour");
    MonoScriptCache* first = GetOrCreateScriptCache(plain, nullptr, 0);
    MonoScriptCache* second = GetOrCreateScriptCache(plain, nullptr, 5);
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->executionOrder, 5);
    EXPECT_EQ(GetOrCreateScriptCache(plain, nullptr, -3), first);
    EXPECT_EQ(first->executionOrder, -3);
    EXPECT_EQ(GetOrCreateScriptCache(plain, nullptr, 0), first);
    EXPECT_EQ(first->executionOrder, -3) << "an order of 0 leaves it";
    // Four holders and the registry.
    EXPECT_EQ(first->referenceCount.load(), 5);
    EXPECT_EQ(s_CreatedCaches, 1);
    EXPECT_EQ(Manager().FindScriptCache(ScriptCacheKeyOfClass(plain)), first);

    // A missing class: every script of one shares the null class's cache.
    MonoScriptCache* missing = GetOrCreateScriptCache(nullptr, nullptr, 0);
    EXPECT_EQ(GetOrCreateScriptCache(nullptr, nullptr, 0), missing);
    EXPECT_NE(missing, first);
    missing->Release();
    missing->Release();

    for (int i = 0; i < 3; ++i)
        first->Release();
    EXPECT_EQ(Manager().FindScriptCache(ScriptCacheKeyOfClass(plain)), first) << "one holder left";
    first->Release();
    EXPECT_EQ(Manager().FindScriptCache(ScriptCacheKeyOfClass(plain)), nullptr)
        << "the last holder's release takes the registry's reference too";

    // The next request builds the cache again.
    MonoScriptCache* again = GetOrCreateScriptCache(plain, nullptr, 0);
    EXPECT_EQ(s_CreatedCaches, 2);
    EXPECT_EQ(again->referenceCount.load(), 2);
    again->Release();
}

TEST_F(MonoScriptCacheTest, TheRegistryKeepsTheFirstCacheOfAClassAndHeldEntries)
{
    MonoClass* plain = TestClass("PlainBehaviour");
    MonoScriptCache* cache = GetOrCreateScriptCache(plain, nullptr, 0);
    MonoScriptCache other(plain, 0);
    Manager().RegisterScriptCache(&other);
    EXPECT_EQ(Manager().FindScriptCache(ScriptCacheKeyOfClass(plain)), cache);
    // Still held by this test and the registry: an unregister changes nothing.
    Manager().UnregisterScriptCache(ScriptCacheKeyOfClass(plain));
    EXPECT_EQ(Manager().FindScriptCache(ScriptCacheKeyOfClass(plain)), cache);
    dynamic_array<MonoScriptCache*> all(kMemTempAlloc);
    Manager().GetAllScriptCaches(all);
    EXPECT_EQ(std::count(all.begin(), all.end(), cache), 1);
    cache->Release();
}

struct RaceState
{
    MonoClass* klass;
    std::atomic<int> ready{0};
    MonoScriptCache* seen[2][64];
};

void* TakeAndLetGo(RaceState& state, int side)
{
    ScriptingThreadAttachScope attach(GetScriptingTestRuntime().domain);
    state.ready.fetch_add(1);
    while (state.ready.load() < 2)
    {
    }
    for (MonoScriptCache*& seen : state.seen[side])
        seen = GetOrCreateScriptCache(state.klass, nullptr, 0);
    for (MonoScriptCache* seen : state.seen[side])
        seen->Release();
    return nullptr;
}

void* TakeOnSideZero(void* state)
{
    return TakeAndLetGo(*static_cast<RaceState*>(state), 0);
}

void* TakeOnSideOne(void* state)
{
    return TakeAndLetGo(*static_cast<RaceState*>(state), 1);
}

TEST_F(MonoScriptCacheTest, TwoThreadsTakingAndReleasingOneClassShareOneCacheFreedOnce)
{
    SavedScriptingRuntimeVersion savedVersion;
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    MonoClass* klass = TestClass("OrderedBehaviour");
    // The main thread holds one reference throughout, so both threads must find its cache.
    MonoScriptCache* held = GetOrCreateScriptCache(klass, nullptr, 0);
    RaceState state;
    state.klass = klass;
    Thread first;
    Thread second;
    ASSERT_TRUE(first.Run(&TakeOnSideZero, &state));
    ASSERT_TRUE(second.Run(&TakeOnSideOne, &state));
    first.WaitForExit(false);
    second.WaitForExit(false);
    for (int side = 0; side < 2; ++side)
    {
        for (MonoScriptCache* seen : state.seen[side])
            EXPECT_EQ(seen, held);
    }
    EXPECT_EQ(held->referenceCount.load(), 2) << "every reference the threads took came back";
    EXPECT_EQ(s_CreatedCaches, 1);
    held->Release();

    // Without a holder on the main thread, creation and the last release race too; the cache is
    // made once per round and freed once (the sanitizer would see a second free).
    for (int round = 0; round < 20; ++round)
    {
        RaceState again;
        again.klass = klass;
        Thread a;
        Thread b;
        ASSERT_TRUE(a.Run(&TakeOnSideZero, &again));
        ASSERT_TRUE(b.Run(&TakeOnSideOne, &again));
        a.WaitForExit(false);
        b.WaitForExit(false);
        EXPECT_EQ(Manager().FindScriptCache(ScriptCacheKeyOfClass(klass)), nullptr) << round;
    }
}

TEST_F(MonoScriptCacheTest, InstanceMethodsWithTheRPCAttributeAreHandedOverTheClassesOwnFirst)
{
    SetScriptRPCRegistrationCallback(&RecordRPCName);
    s_RPCNames.clear();
    MonoScriptCache* cache = GetOrCreateScriptCache(TestClass("RpcDerived"), nullptr, 0);
    EXPECT_EQ(s_RPCNames, (std::vector<std::string>{"OwnCall", "BaseCall"}));
    cache->Release();
    SetScriptRPCRegistrationCallback(nullptr);
    s_RPCNames.clear();
    cache = GetOrCreateScriptCache(TestClass("RpcBase"), nullptr, 0);
    EXPECT_TRUE(s_RPCNames.empty()) << "no callback installed";
    cache->Release();
}

std::vector<ScriptingSerializationLayout*> s_ReleasedLayouts;
void RecordReleasedLayout(ScriptingSerializationLayout* layout)
{
    s_ReleasedLayouts.push_back(layout);
}

TEST_F(MonoScriptCacheTest, APublishedSerializationLayoutIsReleasedOnceWhenTheCacheIsFreed)
{
    SetScriptingSerializationLayoutRelease(&RecordReleasedLayout);
    s_ReleasedLayouts.clear();
    MonoClass* plain = TestClass("PlainBehaviour");
    MonoScriptCache* cache = GetOrCreateScriptCache(plain, nullptr, 0);
    EXPECT_EQ(cache->serializationLayout.load(), nullptr) << "no layout until serialization builds one";
    // Published as script serialization does.
    int storage = 0;
    auto* mine = reinterpret_cast<ScriptingSerializationLayout*>(&storage);
    ScriptingSerializationLayout* expected = nullptr;
    ASSERT_TRUE(cache->serializationLayout.compare_exchange_strong(expected, mine));

    // A second holder letting go frees nothing; the last one frees the cache and its layout.
    MonoScriptCache* again = GetOrCreateScriptCache(plain, nullptr, 0);
    ASSERT_EQ(again, cache);
    again->Release();
    EXPECT_TRUE(s_ReleasedLayouts.empty());
    cache->Release();
    EXPECT_EQ(s_ReleasedLayouts, (std::vector<ScriptingSerializationLayout*>{mine}));

    // A cache that never had a layout gives nothing back.
    s_ReleasedLayouts.clear();
    GetOrCreateScriptCache(plain, nullptr, 0)->Release();
    EXPECT_TRUE(s_ReleasedLayouts.empty());
    SetScriptingSerializationLayoutRelease(nullptr);
}

TEST(MonoScriptCacheWarnings, EachInvalidTypeHasItsText)
{
    const struct
    {
        int type;
        const char* name;
        const char* text;
    } cases[] = {
        {kScriptTypeNotCompiled, "A", "The class named 'A' is not yet initialized!"},
        {kScriptTypeNotABehaviour, "", "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!"},
        {kScriptTypeClassNotFound, "B", "The class named 'B' does not exist!"},
        {kScriptTypeAbstract, "C", "The class named 'C' is abstract. The script class can't be abstract!"},
        {kScriptTypeInterface, "D", "The class named 'D' is an interface. The script can't be an interface!"},
        {kScriptTypeGeneric, "E", "The class named 'E' is generic. Generic MonoBehaviours are not supported!"},
        {kScriptTypeMissing, "F", "The referenced script on this Behaviour is missing!"},
        {kScriptTypeMonoBehaviour, "G", ""},
        {kScriptTypeScriptableObject, "G", ""},
        {kScriptTypeOtherValid, "G", ""},
        {-8, "G", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetScriptTypeWarning(c.type, core::string(c.name)).c_str(), c.text) << c.type;
    for (int type = -9; type <= 3; ++type)
        EXPECT_EQ(IsValidScriptType(type), type >= 0 && type <= 2) << type;
}
} // namespace
