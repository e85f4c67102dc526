// Scriptable objects over the real scripting runtime: made from a type, from a script's name and
// with new, refused for classes that are not scriptable; unloaded one by one, by the collection of
// unused assets and at shutdown with OnDisable first.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Assets/UnloadUnusedAssets.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"

namespace
{
class ScriptableObjectTest : public BehaviourFrameTest
{
protected:
    // The engine object behind an instance, deleted after the test.
    MonoBehaviour* Track(MonoObject* instance)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(GetScriptingWrapperNativePointer(instance));
        if (behaviour != nullptr)
            m_Made.push_back(behaviour->GetInstanceID());
        return behaviour;
    }

    // A static method of the scenario class; its result.
    static MonoObject* Scenario(const char* name, std::initializer_list<void*> arguments = {})
    {
        MonoMethod* method = mono_class_get_method_from_name(TestClass("ScriptableScenario"), name,
                                                             static_cast<int>(arguments.size()));
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        std::vector<void*> values(arguments);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, values.data(), &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }

    static std::string Messages(const LogCapture& capture)
    {
        std::string text;
        for (const LogCapture::Entry& entry : capture.Entries())
            text += entry.message + "\n";
        return text;
    }

    static constexpr const char* kRecorder = "UnloadRecordingScriptable";
};

TEST_F(ScriptableObjectTest, AScriptableClassMadeFromItsTypeWakesAsAScriptObjectOfNoGameObject)
{
    LogCapture capture;
    MonoBehaviour* made = Track(CreateScriptableObjectFromType(ScriptingClassToSystemType(TestClass(kRecorder)), true));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetGameObjectPtr(), nullptr);
    EXPECT_TRUE(made->IsScriptableObjectKind());
    EXPECT_EQ(made->GetScriptType(), kScriptTypeScriptableObject);
    EXPECT_TRUE(made->DidAwake());
    EXPECT_EQ(TakeLog(), "OnEnable");
    // Without waking it hears nothing yet.
    MonoBehaviour* asleep =
        Track(CreateScriptableObjectFromType(ScriptingClassToSystemType(TestClass(kRecorder)), false));
    ASSERT_NE(asleep, nullptr);
    EXPECT_FALSE(asleep->DidAwake());
    EXPECT_EQ(TakeLog(), "");
    // The script's generic form goes the same way.
    MonoBehaviour* generic = Track(Scenario("MadeGeneric"));
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(TakeLog(), "OnEnable");
    EXPECT_EQ(Messages(capture), "");
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
}

TEST_F(ScriptableObjectTest, ABehaviourClassIsRefusedAndNothingIsMade)
{
    const std::uint64_t live = GetInstanceIdMap()->GetLiveCount();
    LogCapture capture;
    EXPECT_EQ(CreateScriptableObjectFromType(ScriptingClassToSystemType(TestClass("CallbackProbe")), true), nullptr);
    EXPECT_EQ(Messages(capture), "Instance of MoxelEngine.Tests.CallbackProbe couldn't be created. The the script "
                                 "class needs to derive from ScriptableObject.\n");
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), live);
    EXPECT_EQ(TakeLog(), "") << "no behaviour woke";
}

TEST_F(ScriptableObjectTest, ByNameTheScriptListDecides)
{
    MonoScript* recorder = ScriptFor(TestClass(kRecorder));
    MonoScript* behaviour = ScriptFor(TestClass("CallbackProbe"));
    ASSERT_TRUE(recorder != nullptr && behaviour != nullptr);
    InsertScriptInstanceID(Manager().GetScripts(), *recorder);
    InsertScriptInstanceID(Manager().GetScripts(), *behaviour);
    const std::uint64_t live = GetInstanceIdMap()->GetLiveCount();
    const struct
    {
        const char* name;
        const char* error;
    } refusals[] = {
        {"Nowhere", "Instance of Nowhere couldn't be created because there is no script with that name.\n"},
        {"MoxelEngine.Tests.CallbackProbe", "Instance of MoxelEngine.Tests.CallbackProbe couldn't be created. The the "
                                            "script class needs to derive from ScriptableObject.\n"},
    };
    for (const auto& refusal : refusals)
    {
        LogCapture capture;
        EXPECT_EQ(CreateScriptableObjectByName(core::string(refusal.name)), nullptr) << refusal.name;
        EXPECT_EQ(Messages(capture), refusal.error);
    }
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), live);

    LogCapture capture;
    MonoBehaviour* made = Track(Scenario(
        "MadeByName", {ScriptingStringFromEngineString(core::string("MoxelEngine.Tests.UnloadRecordingScriptable"))}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetScript().GetInstanceID(), recorder->GetInstanceID());
    EXPECT_EQ(TakeLog(), "OnEnable");
    EXPECT_EQ(Messages(capture), "");
}

TEST_F(ScriptableObjectTest, AnObjectMadeWithNewIsWarnedAboutAndStillBecomesAScriptableObject)
{
    LogCapture capture;
    MonoObject* instance = Scenario("MadeWithNew");
    MonoBehaviour* made = Track(instance);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetInstance(), instance) << "the object script code made is the instance";
    EXPECT_TRUE(made->IsScriptableObjectKind());
    EXPECT_EQ(TakeLog(), "OnEnable");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeWarning);
    EXPECT_EQ(capture.Entries()[0].message,
              "MoxelEngine.Tests.UnloadRecordingScriptable must be instantiated using the "
              "ScriptableObject.CreateInstance method instead of new UnloadRecordingScriptable.");
    // A second call for a bound object changes nothing.
    const std::uint64_t live = GetInstanceIdMap()->GetLiveCount();
    CreateScriptableObjectForManagedInstance(instance);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), live);
    EXPECT_EQ(capture.Entries().size(), 1u);
}

TEST_F(ScriptableObjectTest, UnloadAssetUnloadsAssetsFromFilesOnlyAScriptableOneAfterItsOnDisable)
{
    MonoBehaviour* runtimeMade = Track(Scenario("MadeGeneric"));
    MonoBehaviour* fromFile = Track(Scenario("MadeGeneric"));
    GameObject* go = MakeActiveGameObject("asset");
    ASSERT_TRUE(runtimeMade != nullptr && fromFile != nullptr);
    TakeLog();
    fromFile->SetIsPersistent(true);
    go->SetIsPersistent(true);
    Component* transform = go->GetComponentPtrAtIndex(0);
    transform->SetIsPersistent(true);
    const struct
    {
        Object* object;
        const char* error;
    } refusals[] = {
        {runtimeMade, "UnloadAsset can only be used on assets;"},
        {go, "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or "
             "AssetBundles"},
        {transform, "UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                    "Components or AssetBundles"},
    };
    for (const auto& refusal : refusals)
    {
        LogCapture capture;
        Scenario("Unload", {ScriptingWrapperForObject(refusal.object)});
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, refusal.error);
        EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
        EXPECT_EQ(capture.Entries()[0].instanceID, refusal.object->GetInstanceID());
        EXPECT_NE(InstanceIDToObject(refusal.object->GetInstanceID(), false), nullptr);
    }
    EXPECT_EQ(TakeLog(), "");

    const InstanceID id = fromFile->GetInstanceID();
    LogCapture capture;
    Scenario("Unload", {ScriptingWrapperForObject(fromFile)});
    EXPECT_EQ(TakeLog(), "OnDisable") << "no OnDestroy: the asset is unloaded, not destroyed";
    EXPECT_EQ(InstanceIDToObject(id, false), nullptr);
    EXPECT_TRUE(capture.Entries().empty());
    // Null does nothing.
    Scenario("Unload", {nullptr});
    EXPECT_TRUE(capture.Entries().empty());
    go->SetIsPersistent(false);
    transform->SetIsPersistent(false);
}

TEST_F(ScriptableObjectTest, TheCollectionOfUnusedAssetsGivesAScriptableObjectItsOnDisableOnceBeforeDeletingIt)
{
    MonoBehaviour* unused = Track(Scenario("MadeGeneric"));
    ASSERT_NE(unused, nullptr);
    const InstanceID id = unused->GetInstanceID();
    ASSERT_NE(GetManagedReferenceQueries(), nullptr);
    TakeLog();
    UnloadUnusedAssets(false);
    EXPECT_EQ(InstanceIDToObject(id, false), nullptr);
    EXPECT_EQ(TakeLog(), "OnDisable");
}
} // namespace
