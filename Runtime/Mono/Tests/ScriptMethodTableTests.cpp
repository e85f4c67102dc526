// Method tables of script classes over the real runtime: callbacks and messages found through the
// hierarchy, and each broken rule reported once as a script error whose method is left out.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodTable.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsMessages.h"

namespace
{
constexpr int kScriptErrorMode = 0x804;
// The collider the physics module's trigger messages carry is a class of the module.
ScriptingTestClassRegistration s_PhysicsClassesRegistration(&RegisterPhysicsClasses);

int MessageID(const char* name)
{
    MessageIdentifierList* messages = GetMessageIdentifierList();
    for (std::size_t i = 0; messages != nullptr && i < messages->size(); ++i)
    {
        if (std::strcmp((*messages)[i]->messageName, name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

class ScriptMethodTableTest : public ScriptObjectTest
{
protected:
    // The table built for the class, with the reports its build made; the script the reports name
    // is one made for the class.
    struct Built
    {
        std::vector<ScriptingMethodHandle> methods;
        std::vector<LogCapture::Entry> reports;
        InstanceID script = 0;
    };
    Built Build(const char* className)
    {
        Built built;
        MonoClass* klass = TestClass(className);
        EXPECT_NE(klass, nullptr) << className;
        MonoScript* script = Make<MonoScript>();
        built.script = script->GetInstanceID();
        LogCapture capture;
        MonoScriptCache* cache = GetOrCreateScriptCache(klass, script, 0);
        built.reports = capture.Entries();
        built.methods.assign(cache->methods.begin(), cache->methods.end());
        cache->Release();
        return built;
    }
    static std::string MethodName(ScriptingMethodHandle method)
    {
        return method.IsNull() ? "" : std::string(mono_class_get_name(mono_method_get_class(method.method))) + "." +
                                          mono_method_get_name(method.method);
    }
    static ScriptingMethodHandle Message(const Built& built, const char* name)
    {
        const int id = MessageID(name);
        EXPECT_GE(id, 0) << name;
        return id >= 0 ? built.methods[kScriptMethodSlotCount + id] : ScriptingMethodHandle();
    }
    void ExpectOneScriptError(const Built& built, const std::string& text)
    {
        ASSERT_EQ(built.reports.size(), 1u) << text;
        EXPECT_EQ(built.reports[0].message, text);
        EXPECT_EQ(built.reports[0].mode, kScriptErrorMode);
        EXPECT_EQ(built.reports[0].instanceID, built.script);
        EXPECT_EQ(built.reports[0].identifier, Manager().GetInstanceID());
    }
};

TEST_F(ScriptMethodTableTest, CallbacksComeFromTheMostDerivedClassAndItsFirstMethodOfTheName)
{
    const Built derived = Build("HierarchyDerived");
    ASSERT_EQ(derived.methods.size(), kScriptMethodSlotCount + GetMessageIdentifierList()->size());
    EXPECT_TRUE(derived.reports.empty());
    EXPECT_EQ(MethodName(derived.methods[kUpdateSlot]), "HierarchyDerived.Update");
    EXPECT_EQ(MethodName(derived.methods[kLateUpdateSlot]), "HierarchyBase.LateUpdate");
    EXPECT_TRUE(derived.methods[kFixedUpdateSlot].IsNull());

    const Built plainFirst = Build("OverloadPlainFirst");
    EXPECT_TRUE(plainFirst.reports.empty());
    EXPECT_EQ(MethodName(plainFirst.methods[kUpdateSlot]), "OverloadPlainFirst.Update");
    EXPECT_EQ(ScriptingMethodGetParamCount(plainFirst.methods[kUpdateSlot]), 0);

    const Built parameterFirst = Build("OverloadWithParameterFirst");
    ExpectOneScriptError(parameterFirst,
                         "Script error (OverloadWithParameterFirst): Update() can not take parameters.");
    EXPECT_TRUE(parameterFirst.methods[kUpdateSlot].IsNull());
}

TEST_F(ScriptMethodTableTest, StartMayBeACoroutineOtherCallbacksMayNot)
{
    const Built plain = Build("PlainStart");
    EXPECT_EQ(MethodName(plain.methods[kStartSlot]), "PlainStart.Start");
    EXPECT_EQ(MethodName(plain.methods[kCoroutineStartSlot]), "PlainStart.Start");

    const Built coroutine = Build("CoroutineStart");
    EXPECT_TRUE(coroutine.reports.empty());
    EXPECT_TRUE(coroutine.methods[kStartSlot].IsNull());
    EXPECT_EQ(MethodName(coroutine.methods[kCoroutineStartSlot]), "CoroutineStart.Start");

    const Built update = Build("CoroutineUpdate");
    ExpectOneScriptError(update, "Script error (CoroutineUpdate): Update() can not be a coroutine.");
    EXPECT_TRUE(update.methods[kUpdateSlot].IsNull());

    const Built awake = Build("ParameterAwake");
    ExpectOneScriptError(awake, "Script error (ParameterAwake): Awake() can not take parameters.");
    EXPECT_TRUE(awake.methods[kAwakeSlot].IsNull());

    const Built staticUpdate = Build("StaticUpdate");
    EXPECT_TRUE(staticUpdate.reports.empty()) << "static methods are passed over silently";
    EXPECT_TRUE(staticUpdate.methods[kUpdateSlot].IsNull());
}

TEST_F(ScriptMethodTableTest, MessageParametersMustFitTheMessagesType)
{
    // The physics module's messages, which carry a collider.
    ASSERT_GE(kOnTriggerEnter.messageID, 0);
    const char* tail = "The message will be ignored.";
    const struct
    {
        const char* className;
        const char* message;
        const char* error; // null when accepted
    } cases[] = {
        {"TriggerWithComponent", "OnTriggerEnter", nullptr},
        {"TriggerWithTransform", "OnTriggerEnter", "This message parameter has to be of type: Collider\n"},
        {"DisconnectWithEnum", "OnDisconnectedFromServer", nullptr},
        {"DisconnectWithInt", "OnDisconnectedFromServer", nullptr},
        {"DisconnectWithObject", "OnDisconnectedFromServer", nullptr},
        {"DisconnectWithString", "OnDisconnectedFromServer", "This message parameter has to be of type: int\n"},
        {"ParentChangedCoroutine", "OnTransformParentChanged", nullptr},
        {"ParentChangedWithParameter", "OnTransformParentChanged", "The message may not have any parameters.\n"},
        {"ParentChangedWithTwoParameters", "OnTransformParentChanged", "The message must have 0 or 1 parameters.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        const Built built = Build(c.className);
        const ScriptingMethodHandle method = Message(built, c.message);
        if (c.error == nullptr)
        {
            EXPECT_TRUE(built.reports.empty());
            EXPECT_EQ(MethodName(method), std::string(c.className) + "." + c.message);
        }
        else
        {
            ExpectOneScriptError(built, std::string("Script error: ") + c.message + "\n" + c.error + tail);
            EXPECT_TRUE(method.IsNull());
        }
    }
}

TEST_F(ScriptMethodTableTest, DeprecatedAndUnsentMessages)
{
    const Built level = Build("LevelLoadedListener");
    EXPECT_EQ(MethodName(Message(level, "OnLevelWasLoaded")), "LevelLoadedListener.OnLevelWasLoaded");
    ASSERT_EQ(level.reports.size(), 1u);
    EXPECT_EQ(level.reports[0].mode, kLogModeWarning);
    EXPECT_EQ(level.reports[0].instanceID, level.script);
    EXPECT_EQ(level.reports[0].message,
              "OnLevelWasLoaded was found on LevelLoadedListener\nThis message has been deprecated and will be "
              "removed in a later version of Moxel.\nAdd a delegate to SceneManager.sceneLoaded instead to get "
              "notifications after scene loading has completed");

    // A message scripts are not sent keeps its entry empty.
    const Built unsent = Build("UnsentMessageHandler");
    EXPECT_TRUE(unsent.reports.empty());
    EXPECT_TRUE(Message(unsent, "ForceRecreateCollider").IsNull());
}

TEST_F(ScriptMethodTableTest, CheckedSlotsCompareTheParameterClasses)
{
    const Built textures = Build("RenderImageTextures");
    EXPECT_TRUE(textures.reports.empty());
    EXPECT_EQ(MethodName(textures.methods[kOnRenderImageSlot]), "RenderImageTextures.OnRenderImage");

    const Built one = Build("RenderImageOneParameter");
    ExpectOneScriptError(one, "Script error (RenderImageOneParameter): OnRenderImage.\nThe function must have "
                              "exactly 2 parameters.\nThe function will be ignored.");
    EXPECT_TRUE(one.methods[kOnRenderImageSlot].IsNull());

    const Built wrong = Build("RenderImageWrongTypes");
    ExpectOneScriptError(wrong, "Script error(RenderImageWrongTypes): OnRenderImage.\nThe function parameters have "
                                "to be of type: RenderTexture and RenderTexture.\nThe function will be ignored.");
    EXPECT_TRUE(wrong.methods[kOnRenderImageSlot].IsNull());
}

int s_ModuleChecks = 0;
ScriptingMethodHandle AcceptIntParameter(ScriptingMethodHandle method, ScriptingClassPtr klass, MonoScript* script)
{
    ++s_ModuleChecks;
    const ScriptingClassPtr int32 = GetMonoManager()->GetCorlibScriptingClasses().int32;
    return CheckMethodSignature1(method, klass, int32, script, GetMonoManager()) ? method : ScriptingMethodHandle();
}

TEST_F(ScriptMethodTableTest, ModulesFillTheFreeSlotsWithTheirNamesAndCheckers)
{
    constexpr int kSlot = kFirstModuleSlot + 3;
    ASSERT_EQ(GetScriptMethodSlotName(kSlot), nullptr);
    RegisterScriptMethodSlot(kSlot, &AcceptIntParameter, "OnModuleCallback");
    s_ModuleChecks = 0;
    const Built user = Build("ModuleSlotUser");
    const Built other = Build("PlainStart");
    RegisterScriptMethodSlot(kSlot, nullptr, nullptr);
    EXPECT_EQ(s_ModuleChecks, 1) << "the checker runs for the class that declares the name";
    EXPECT_TRUE(user.reports.empty());
    EXPECT_EQ(MethodName(user.methods[kSlot]), "ModuleSlotUser.OnModuleCallback");
    EXPECT_TRUE(other.methods[kSlot].IsNull());

    LogCapture capture;
    RegisterScriptMethodSlot(kScriptMethodSlotCount, &AcceptIntParameter, "Outside");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Script method slot 29 is outside the 29 fixed slots.");
}

TEST_F(ScriptMethodTableTest, CoroutinesAreMethodsReturningAnEnumerator)
{
    const CorlibScriptingClasses& corlib = Manager().GetCorlibScriptingClasses();
    EXPECT_TRUE(IsCoroutineMethod(FindScriptingMethodInClass(TestClass("CoroutineStart"), "Start", 0), corlib));
    EXPECT_FALSE(IsCoroutineMethod(FindScriptingMethodInClass(TestClass("PlainStart"), "Start", 0), corlib));
}
} // namespace
