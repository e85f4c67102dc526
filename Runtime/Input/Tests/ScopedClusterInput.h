#pragma once
// Test helper: the object model with the input manager and one cluster input manager in slot 17,
// cluster rendering on or off as asked (through the build-settings query), and cluster input
// started as the engine starts it after its graphics; everything stopped and emptied again at the
// end.

#include "Runtime/Input/ClusterInputDeviceMap.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/ClusterInputModule.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Input/Tests/ScopedInputManager.h"

class ScopedClusterInput
{
public:
    explicit ScopedClusterInput(bool clusterRendering)
    {
        SetClusterRenderingQuery(clusterRendering ? &On : &Off);
        if (!m_World.IsReady())
            return;
        m_Manager = static_cast<ClusterInputManager*>(
            ProduceObject(TypeOf<ClusterInputManager>(), 0, kMemManager, kCreateObjectDefault));
        if (m_Manager == nullptr || !SetManagerPtrInContext(kClusterInputManagerIndex, m_Manager))
            return;
        InitializeClusterInput();
        m_Ready = true;
    }
    ~ScopedClusterInput()
    {
        CleanupClusterInput();
        SetManagerPtrInContext(kClusterInputManagerIndex, nullptr);
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
        SetClusterRenderingQuery(nullptr);
    }
    ScopedClusterInput(const ScopedClusterInput&) = delete;
    ScopedClusterInput& operator=(const ScopedClusterInput&) = delete;

    bool IsReady() const { return m_Ready; }
    ClusterInputManager& Get() { return *m_Manager; }

private:
    static bool On() { return true; }
    static bool Off() { return false; }
    static bool RegisterClass()
    {
        ClusterInputManager::RegisterClass();
        return true;
    }

    ScopedInputManager m_World{&RegisterClass};
    ClusterInputManager* m_Manager = nullptr;
    bool m_Ready = false;
};
