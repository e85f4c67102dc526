#pragma once
// Test helper for script assets and script components over the test executable's scripting host
// (ScriptingTestRuntime.h): each test starts with an empty script list and outside play mode, and
// the objects it makes are deleted after it; no other object may be left alive. Classes of the
// test assembly are found by name.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ActiveGameObjectLists.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectScriptingBridge.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBridges.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

class ScriptObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const ScriptingTestRuntime& runtime = GetScriptingTestRuntime();
        ASSERT_TRUE(runtime.started);
        ASSERT_NE(GetMonoManager(), nullptr);
        // A player process starts playing; these tests play only where they say so.
        SetWorldPlaying(false);
        Manager().GetScripts().clear();
        m_LiveAtStart = GetInstanceIdMap()->GetLiveCount();
    }

    void TearDown() override
    {
        SetWorldPlaying(false);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            Object* object = InstanceIDToObject(*it, false);
            if (object == nullptr)
                continue;
            if (object->IsDerivedFrom(TypeOf<GameObject>()))
                DeleteGameObjectHierarchyUnlocked(*static_cast<GameObject*>(object));
            else
                DeleteObject(object);
        }
        m_Made.clear();
        if (GetMonoManager() == nullptr)
        {
            EXPECT_TRUE(RestartScriptingTestManager());
        }
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), m_LiveAtStart) << "a test left objects alive";
    }

    static MonoClass* TestClass(const char* name, const char* nameSpace = "MoxelEngine.Tests")
    {
        return mono_class_from_name(GetScriptingTestRuntime().testsImage, nameSpace, name);
    }
    static MonoManager& Manager() { return *GetMonoManager(); }
    // How many instances of the test PlainBehaviour class have been constructed so far.
    static int ConstructedPlainBehaviours()
    {
        MonoClass* klass = TestClass("PlainBehaviour");
        int count = -1;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, "s_Constructed"), &count);
        return count;
    }

    template <class T>
    T* Make()
    {
        T* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }

    MonoScript* ScriptFor(MonoClass* klass)
    {
        MonoScript* script = CreateMonoScriptForClass(klass);
        if (script != nullptr)
            m_Made.push_back(script->GetInstanceID());
        return script;
    }

    GameObject* MakeGameObject(const char* name)
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        go->SetName(name);
        go->AwakeFromLoad(4);
        EXPECT_NE(AddComponent(*go, "Transform", nullptr), nullptr);
        return go;
    }

    std::vector<InstanceID> m_Made;
    std::uint64_t m_LiveAtStart = 0;
};
