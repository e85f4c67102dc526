// The managed side of the collection of unused assets over the real scripting runtime: the
// liveness calculation of the embedding layer (a full collection, then a walk of the managed heap
// for objects of the filter class) and, through it, which engine objects the collection keeps
// because script code still holds their wrappers in a static field. The collector also scans
// native stacks conservatively, so a stray copy of a pointer may keep one object: each check runs
// over many objects and allows a few strays among those nothing holds.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Assets/UnloadUnusedAssets.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
constexpr int kObjects = 48;
// Objects nothing holds that a stray stack copy may still keep alive.
constexpr int kAllowedStrays = 4;

// A plain engine asset: it references nothing.
class LivenessAsset : public Object
{
public:
    explicit LivenessAsset(MemLabelIdentifier label) : Object(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
};

// Records the engine IDs a calculation reports.
class RecordingVisitor : public UnusedAssetReferenceVisitor
{
public:
    void MarkInstanceIDReachable(InstanceID id) override { marked.insert(id); }
    std::set<InstanceID> marked;
};

void RegisterLivenessAsset()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<Object>();
    record.factory = &ProduceClassObject<LivenessAsset>;
    record.name = "LivenessAsset";
    record.classID = 9601;
    record.size = sizeof(LivenessAsset);
    record.storage = &LivenessAsset::s_Type;
    GetTypeRegistry()->RegisterClass(&record);
}
ScriptingTestClassRegistration s_LivenessAssetRegistration(&RegisterLivenessAsset);

class ManagedLivenessTest : public ScriptObjectTest
{
protected:
    void TearDown() override
    {
        CallProbeMethod("DropAll", nullptr);
        ScriptObjectTest::TearDown();
    }

    static void CallProbeMethod(const char* name, MonoObject* argument)
    {
        MonoClass* probe = TestClass("LivenessProbe");
        ASSERT_NE(probe, nullptr);
        MonoMethod* method = mono_class_get_method_from_name(probe, name, argument != nullptr ? 1 : 0);
        ASSERT_NE(method, nullptr) << name;
        void* arguments[1] = {argument};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, argument != nullptr ? arguments : nullptr, &exception);
        ASSERT_EQ(exception, nullptr) << name;
    }

    // An asset stored in a file with a wrapper bound to it that only the managed heap can keep
    // alive: the engine holds no handle to it, as for a wrapper script code made and kept.
    static __attribute__((noinline)) LivenessAsset* MakeWrappedAsset(bool holdInStatic)
    {
        auto* asset = static_cast<LivenessAsset*>(
            ProduceObject(TypeOf<LivenessAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetIsPersistent(true);
        MonoObject* wrapper = mono_object_new(mono_domain_get(), GetCommonScriptingClasses()->object);
        BindScriptingWrapper(wrapper, asset);
        if (holdInStatic)
            CallProbeMethod("Hold", wrapper);
        return asset;
    }
};

TEST_F(ManagedLivenessTest, TheCalculationReportsTheWrappersScriptCodeStillReaches)
{
    std::vector<InstanceID> held;
    std::vector<InstanceID> free;
    for (int i = 0; i < kObjects; ++i)
    {
        LivenessAsset* asset = MakeWrappedAsset(i % 2 == 0);
        m_Made.push_back(asset->GetInstanceID());
        (i % 2 == 0 ? held : free).push_back(asset->GetInstanceID());
    }
    const ManagedReferenceQueries* queries = GetManagedReferenceQueries();
    ASSERT_NE(queries, nullptr) << "the bridges install the queries";
    RecordingVisitor visitor;
    void* state = queries->begin(kObjects, visitor);
    ASSERT_NE(state, nullptr) << "the heap walk ran";
    queries->markFromStatics(state);
    queries->end(state);

    for (InstanceID id : held)
        EXPECT_EQ(visitor.marked.count(id), 1u) << "held in a static field";
    int strays = 0;
    for (InstanceID id : free)
        strays += static_cast<int>(visitor.marked.count(id));
    EXPECT_LE(strays, kAllowedStrays) << "the collection freed the wrappers nothing holds";
}

TEST_F(ManagedLivenessTest, AnAssetAScriptHoldsIsNeverUnloaded)
{
    std::vector<InstanceID> held;
    std::vector<InstanceID> free;
    for (int i = 0; i < kObjects; ++i)
    {
        LivenessAsset* asset = MakeWrappedAsset(i % 2 == 0);
        (i % 2 == 0 ? held : free).push_back(asset->GetInstanceID());
    }
    UnloadUnusedAssets(true);
    int kept = 0;
    for (InstanceID id : held)
        EXPECT_NE(InstanceIDToObject(id, false), nullptr) << "held by a C# field";
    for (InstanceID id : free)
        kept += InstanceIDToObject(id, false) != nullptr ? 1 : 0;
    EXPECT_LE(kept, kAllowedStrays);

    // Without managed references nothing a script holds counts.
    UnloadUnusedAssets(false);
    for (InstanceID id : held)
        EXPECT_EQ(InstanceIDToObject(id, false), nullptr);
}

TEST_F(ManagedLivenessTest, AScriptObjectWithoutGameObjectHeldByAStaticStaysOnlyWithScriptReferences)
{
    auto* behaviour =
        static_cast<MonoBehaviour*>(ProduceObject(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetClass(TestClass("PlainBehaviour"));
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    CallProbeMethod("Hold", behaviour->GetInstance());
    const InstanceID id = behaviour->GetInstanceID();

    UnloadUnusedAssets(true);
    EXPECT_NE(InstanceIDToObject(id, false), nullptr) << "its managed instance is reachable";
    UnloadUnusedAssets(false);
    EXPECT_EQ(InstanceIDToObject(id, false), nullptr) << "a script object made at run time without game object";
}
} // namespace
