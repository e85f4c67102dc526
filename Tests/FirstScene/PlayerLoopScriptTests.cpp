// The player loop's script-facing steps over the real scripting runtime: the engine starts as the
// player starts it, with the engine assembly and a game assembly of probes compiled by mcs; whole
// frames run through PlayerLoop, and the probes record what reaches C#: a behaviour's updates, the
// engine's before-render event and its per-frame mouse-event call.
//
// Which object lies under the mouse needs cameras, and the engine has no camera components yet, so
// no object can be hit and no "OnMouseDown" family message can be sent; the tests cover what the
// mouse step does: it calls the engine assembly's method with the argument 1 while the world
// plays and the build asks for mouse events, and a managed exception stays inside the call.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/FirstScene/FirstSceneEngine.h"

namespace
{
constexpr const char* kNamespace = "PlayerLoopScripts";
constexpr const char* kGameAssembly = "Assembly-CSharp.dll";
// The log mode of a managed exception.
constexpr int kExceptionMode = 0x20104;

class PlayerLoopScriptEngine : public FirstSceneEngine
{
public:
    PlayerLoopScriptEngine()
        : FirstSceneEngine("PlayerLoopScriptTests", "PlayerLoopScripts", kDelayedCallManagerIndex)
    {
    }

private:
    bool WriteData(const std::string& folder) override
    {
        return WriteFirstSceneManagersWithDelayedCalls(folder, {"Assets/Scenes/Loop.moxel"});
    }

    // The probe behaviour's script, which behaviours of its class are made with.
    void AfterManagersLoaded(const std::string&) override
    {
        MonoManager& scripting = *GetMonoManager();
        MonoClass* probe = scripting.FindClassInAssembly(core::string("LoopProbe"), core::string(kNamespace),
                                                         core::string(kGameAssembly));
        MonoScript* script = probe != nullptr ? CreateMonoScriptForClass(probe) : nullptr;
        ASSERT_NE(script, nullptr);
        InsertScriptInstanceID(scripting.GetScripts(), *script);
        SetWorldPlaying(true);
    }
};

[[maybe_unused]] testing::Environment* const s_Engine = testing::AddGlobalTestEnvironment(new PlayerLoopScriptEngine);

MonoClass* ProbeClass(const char* name)
{
    return GetMonoManager()->FindClassInAssembly(core::string(name), core::string(kNamespace),
                                                 core::string(kGameAssembly));
}

MonoMethod* ProbeMethod(const char* className, const char* method, int parameters)
{
    MonoClass* klass = ProbeClass(className);
    return klass != nullptr ? mono_class_get_method_from_name(klass, method, parameters) : nullptr;
}

// Calls a static probe method; "threw" when it raised, else its bool result or "done".
std::string CallProbe(const char* className, const char* method, void** arguments = nullptr, int parameters = 0)
{
    MonoMethod* target = ProbeMethod(className, method, parameters);
    if (target == nullptr)
        return "no method";
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, arguments, &exception);
    if (exception != nullptr)
        return "threw";
    if (result != nullptr && mono_object_get_class(result) == mono_get_boolean_class())
        return *static_cast<bool*>(mono_object_unbox(result)) ? "true" : "false";
    return "done";
}

void ChangeBeforeRenderListener(const char* change, bool throwing)
{
    void* arguments[] = {&throwing};
    ASSERT_EQ(CallProbe("BeforeRenderListener", change, arguments, 1), "done");
}

// The probes' entries since the last take.
std::string TakeLog()
{
    return TakeScriptLog("CallbackLog", "MoxelEngine.Tests");
}

int ManagedExceptionsContaining(const LogCapture& capture, const std::string& text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.mode == kExceptionMode && entry.message.find(text) != std::string::npos;
    return count;
}

// A game object with the update-logging probe for the test's frames; destroyed after.
class LoopProbeObject
{
public:
    LoopProbeObject()
    {
        m_Object = CreateGameObject(core::string("LoopProbe"), "Transform", nullptr);
        if (m_Object != nullptr)
            m_Probe = static_cast<MonoBehaviour*>(
                AddComponent(*m_Object, TypeOf<MonoBehaviour>(), ProbeClass("LoopProbe"), nullptr));
        // A behaviour is made disabled; scripts and loaded data switch it on.
        if (m_Probe != nullptr)
            m_Probe->SetEnabled(true);
    }
    ~LoopProbeObject()
    {
        if (m_Object != nullptr)
            DestroyObjectChecked(m_Object, false);
    }
    LoopProbeObject(const LoopProbeObject&) = delete;
    LoopProbeObject& operator=(const LoopProbeObject&) = delete;

    bool IsMade() const { return m_Probe != nullptr && !m_Probe->GetScript().IsNull() && m_Probe->IsAddedToManager(); }

private:
    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

// While alive, the common table's per-frame mouse-event method is a stand-in of the probes.
class MouseEventsStandIn
{
public:
    explicit MouseEventsStandIn(const char* method)
        : m_Saved(GetCommonScriptingClasses()->sendMouseEventsDoSendMouseEvents)
    {
        GetCommonScriptingClasses()->sendMouseEventsDoSendMouseEvents = {
            ProbeMethod("MouseEventsStandIn", method, 1), 0};
    }
    ~MouseEventsStandIn() { GetCommonScriptingClasses()->sendMouseEventsDoSendMouseEvents = m_Saved; }
    MouseEventsStandIn(const MouseEventsStandIn&) = delete;
    MouseEventsStandIn& operator=(const MouseEventsStandIn&) = delete;

    bool IsSet() const { return !GetCommonScriptingClasses()->sendMouseEventsDoSendMouseEvents.IsNull(); }

private:
    ScriptingMethodHandle m_Saved;
};

// Runs the frame with the world playing or not and the build's mouse-event flag as given; both
// are put back after.
void RunFrame(bool playing = true, bool usesMouseEvents = true)
{
    BuildSettings& build = GetBuildSettings();
    const bool savedUses = build.usesOnMouseEvents;
    build.usesOnMouseEvents = usesMouseEvents;
    SetWorldPlaying(playing);
    PlayerLoop();
    SetWorldPlaying(true);
    build.usesOnMouseEvents = savedUses;
}

TEST(PlayerLoopScripts, TheMouseStepRunsTheEngineAssemblysMouseEventsOnlyWhilePlayingAndAskedFor)
{
    ASSERT_TRUE(FirstSceneEngine::IsStarted());
    // The engine's method clears the interface's mouse-used mark, so a cleared mark shows it ran.
    struct Case
    {
        bool playing;
        bool usesMouseEvents;
        const char* markAfterFrame;
    };
    for (const Case& c : {Case{true, true, "false"}, Case{false, true, "true"}, Case{true, false, "true"}})
    {
        ASSERT_EQ(CallProbe("EngineMouseEvents", "MarkMouseUsed"), "done");
        ASSERT_EQ(CallProbe("EngineMouseEvents", "IsMouseMarkedUsed"), "true");
        RunFrame(c.playing, c.usesMouseEvents);
        EXPECT_EQ(CallProbe("EngineMouseEvents", "IsMouseMarkedUsed"), c.markAfterFrame)
            << "playing " << c.playing << ", uses mouse events " << c.usesMouseEvents;
    }
    RunFrame();
    EXPECT_EQ(CallProbe("EngineMouseEvents", "IsMouseMarkedUsed"), "false");
}

TEST(PlayerLoopScripts, TheMouseStepPassesOneBeforeTheUpdatesAndKeepsAManagedExceptionInside)
{
    ASSERT_TRUE(FirstSceneEngine::IsStarted());
    LoopProbeObject probe;
    ASSERT_TRUE(probe.IsMade());
    RunFrame();
    TakeLog();
    {
        MouseEventsStandIn standIn("Record");
        ASSERT_TRUE(standIn.IsSet());
        RunFrame();
        EXPECT_EQ(TakeLog(), "MouseEvents(1) Update LateUpdate");
        RunFrame(false);
        EXPECT_EQ(TakeLog(), "Update LateUpdate") << "not while the world is stopped";
    }
    LogCapture capture;
    {
        MouseEventsStandIn standIn("Throw");
        ASSERT_TRUE(standIn.IsSet());
        RunFrame();
    }
    EXPECT_EQ(TakeLog(), "ThrowingMouseEvents(1) Update LateUpdate") << "the frame goes on";
    EXPECT_EQ(ManagedExceptionsContaining(capture, "mouse events refused"), 1);
}

TEST(PlayerLoopScripts, BeforeRenderListenersHearEachFrameAfterTheLateUpdates)
{
    ASSERT_TRUE(FirstSceneEngine::IsStarted());
    LoopProbeObject probe;
    ASSERT_TRUE(probe.IsMade());
    RunFrame();
    EXPECT_EQ(TakeLog(), "Update LateUpdate") << "no listener, no call";

    ChangeBeforeRenderListener("Subscribe", false);
    RunFrame();
    RunFrame(false);
    EXPECT_EQ(TakeLog(), "Update LateUpdate BeforeRender Update LateUpdate BeforeRender")
        << "also while the world is stopped";

    // A throwing listener ends the event's call, is logged once, and the frame goes on.
    ChangeBeforeRenderListener("Unsubscribe", false);
    ChangeBeforeRenderListener("Subscribe", true);
    LogCapture capture;
    RunFrame();
    EXPECT_EQ(TakeLog(), "Update LateUpdate ThrowingBeforeRender");
    EXPECT_EQ(ManagedExceptionsContaining(capture, "before-render listener refused"), 1);
    ChangeBeforeRenderListener("Unsubscribe", true);
    RunFrame();
    EXPECT_EQ(TakeLog(), "Update LateUpdate");
}
} // namespace
