#pragma once
// Test helper: the object model with the input manager's class, one input manager in its manager
// slot and the input event queue, for tests of the code that feeds or reads them; all torn down
// again in reverse. The factories of further classes a test needs are attached by attachMore
// before the classes are numbered and detached by detachMore at the end. IsReady tells whether
// everything started.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"

class ScopedInputManager
{
public:
    explicit ScopedInputManager(bool (*attachMore)() = nullptr, void (*detachMore)() = nullptr)
        : m_DetachMore(detachMore)
    {
        if (!ObjectModuleInitialize() || !CreateEventManager() || !InputManager::RegisterFactory() ||
            (attachMore != nullptr && !attachMore()))
            return;
        RegisterAllClasses();
        if (!GetTypeRegistry()->AssignTypeIndices())
            return;
        InitializeManagerContextTypes();
        InputManager::InitializeClass();
        m_Input = static_cast<InputManager*>(
            ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
        if (m_Input == nullptr || !SetManagerPtrInContext(kInputManagerIndex, m_Input))
            return;
        CreateInputEventQueue();
        m_Ready = true;
    }
    ~ScopedInputManager()
    {
        DestroyInputEventQueue();
        SetManagerPtrInContext(kInputManagerIndex, nullptr);
        if (m_Input != nullptr)
            DeleteObject(m_Input);
        InputManager::CleanupClass();
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(kInputManagerClassID, nullptr, 0);
        AttachCoreClassHooks(kInputManagerClassID, nullptr, nullptr, nullptr);
        if (m_DetachMore != nullptr)
            m_DetachMore();
    }
    ScopedInputManager(const ScopedInputManager&) = delete;
    ScopedInputManager& operator=(const ScopedInputManager&) = delete;

    bool IsReady() const { return m_Ready; }
    InputManager& Get() { return *m_Input; }
    static InputEventQueue& Queue() { return *GetInputEventQueue(); }

private:
    static constexpr ClassID kInputManagerClassID = 13;
    void (*m_DetachMore)() = nullptr;
    InputManager* m_Input = nullptr;
    bool m_Ready = false;
};
