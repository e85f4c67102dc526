#pragma once
// Test helper for script assets and script components over the real scripting runtime: brings up
// the object model with the engine's classes, the transform class and the MonoScript and
// MonoBehaviour bodies, the component rules, and restarts the scripting bridges so that each test has an
// empty script list. Classes of the test assembly are found by name; objects the test makes are deleted after
// it.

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
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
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
        // A player process starts playing; these tests play only where they say so.
        SetWorldPlaying(false);
        StopScriptingBridges();
        ASSERT_TRUE(StartScriptingBridges(runtime.engineImage));
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_TRUE(Transform::RegisterFactory());
        ASSERT_TRUE(RegisterMonoScriptFactory());
        ASSERT_TRUE(RegisterMonoBehaviourFactory());
        RegisterAllClasses();
        RegisterTestClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        CreateComponentRequirementMaps();
        ASSERT_TRUE(CreateActiveGameObjectLists());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        GetMessageHandler().ResolveCallbacks();
        Transform::InitializeClass();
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
        Transform::CleanupClass();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        DestroyActiveGameObjectLists();
        DestroyComponentRequirementMaps();
        AttachCoreClassFactory(4, nullptr, 0);
        AttachCoreClassFactory(114, nullptr, 0);
        AttachCoreClassFactory(115, nullptr, 0);
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    // Suites with classes of their own register them here.
    virtual void RegisterTestClasses() {}

    static MonoClass* TestClass(const char* name, const char* nameSpace = "MoxelEngine.Tests")
    {
        return mono_class_from_name(GetScriptingTestRuntime().testsImage, nameSpace, name);
    }
    static MonoManager& Manager() { return *GetMonoManagerPtr(); }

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
};
