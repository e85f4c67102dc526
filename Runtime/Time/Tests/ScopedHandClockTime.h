#pragma once
// Test helper: the object model with the time manager's class and one time manager in its slot,
// reading a clock the test moves by hand (a sleep moves it on by what was slept); all torn down
// again in reverse. IsReady tells whether everything started.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Time/TimeManager.h"

struct HandClock
{
    double now = 50.0;
    TimeSource Source()
    {
        return {[](void* user) { return static_cast<HandClock*>(user)->now; },
                [](double seconds, void* user) { static_cast<HandClock*>(user)->now += seconds; }, this};
    }
};

class ScopedHandClockTime
{
public:
    ScopedHandClockTime()
    {
        if (!ObjectModuleInitialize() || !CreateEventManager() || !TimeManager::RegisterFactory())
            return;
        RegisterAllClasses();
        if (!GetTypeRegistry()->AssignTypeIndices())
            return;
        InitializeManagerContextTypes();
        m_Time = static_cast<TimeManager*>(
            ProduceObject(TypeOf<TimeManager>(), 0, kMemManager, kCreateObjectDefault));
        if (m_Time == nullptr)
            return;
        m_Time->Reset();
        m_Time->SetTimeSource(m_Clock.Source());
        m_Time->ResetTime(true);
        m_Ready = SetManagerPtrInContext(kTimeManagerIndex, m_Time);
    }
    ~ScopedHandClockTime()
    {
        SetManagerPtrInContext(kTimeManagerIndex, nullptr);
        if (m_Time != nullptr)
            DeleteObject(m_Time);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(kTimeManagerClassID, nullptr, 0);
    }
    ScopedHandClockTime(const ScopedHandClockTime&) = delete;
    ScopedHandClockTime& operator=(const ScopedHandClockTime&) = delete;

    bool IsReady() const { return m_Ready; }
    TimeManager& Time() { return *m_Time; }
    HandClock& Clock() { return m_Clock; }

private:
    static constexpr ClassID kTimeManagerClassID = 5;
    HandClock m_Clock;
    TimeManager* m_Time = nullptr;
    bool m_Ready = false;
};
