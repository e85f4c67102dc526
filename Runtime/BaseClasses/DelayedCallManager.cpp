#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"

TypeInfo DelayedCallManager::s_TypeInfo;

namespace
{
// Only live objects count: nothing is loaded for a delayed call.
Object* FindLiveObject(InstanceID id)
{
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr || id == 0 || id == InstanceIdMap::kEmptyKey || id == InstanceIdMap::kDeletedKey)
        return nullptr;
    InstanceIdMap::iterator found = map->Find(id);
    return found == map->end() ? nullptr : found->value;
}

struct CallbackMatch
{
    DelayedCallback* callback;
    DelayedCallMatch* predicate;
    void* matchData;
};
} // namespace

void DelayedCallManager::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<GlobalGameManager>();
    record.factory = &ProduceClassObject<DelayedCallManager>;
    record.name = "DelayedCallManager";
    record.classID = 98;
    record.size = sizeof(DelayedCallManager);
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}

DelayedCallManager::DelayedCallManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_Cursor(m_Queue.end()), m_UpdateCount(0), m_Running(nullptr),
      m_InUpdate(false)
{
}

DelayedCallManager::~DelayedCallManager()
{
    DropAll();
}

void DelayedCallManager::CleanupBeforeDelete()
{
    ClearAll();
    RemoveFromManagerContext();
}

bool DelayedCallManager::CallDelayed(DelayedCallback* callback, InstanceID object, void* userData,
                                     DelayedCallCleanup* cleanup, std::int32_t mode, float delay,
                                     float repeatRate)
{
    // A NaN due time breaks the queue's ordering; infinities never come due or never advance.
    if (callback == nullptr || !std::isfinite(delay) || !std::isfinite(repeatRate))
    {
        ReportLogMessage(callback == nullptr
                             ? "CallDelayed: a delayed call needs a callback."
                             : "CallDelayed: the delay and the repeat rate must be finite numbers.",
                         0, "", 0, kLogModeError, object, 0, 0);
        if (cleanup != nullptr)
            cleanup(userData);
        return false;
    }

    const GameClockReadings clocks = ReadGameClocks();
    double base = DBL_MAX;
    if (mode & kRunInFixedStep)
        base = clocks.fixedTime;
    if (mode & kRunInFrame)
        base = std::fmin(base, clocks.frameTime);
    if ((mode & (kRunInFixedStep | kRunInFrame)) == 0)
        base = clocks.curTime;

    DelayedCall call;
    call.frame = (mode & kNotBeforeNextFrame) ? clocks.frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.addedInUpdate = m_UpdateCount;
    m_Queue.emplace(static_cast<double>(delay) + base, call);
    return true;
}

bool DelayedCallManager::Erase(Queue::iterator entry)
{
    if (entry == m_Cursor)
        ++m_Cursor;
    bool cleanupNow = true;
    if (m_Running != nullptr && !m_Running->removed && m_Running->entry == entry)
    {
        m_Running->removed = true;
        cleanupNow = false;
    }
    m_Queue.erase(entry);
    return cleanupNow;
}

void DelayedCallManager::RemoveMatching(InstanceID object, MatchCall* match, void* context)
{
    // Clean-ups run after the walk, so one that touches the queue cannot invalidate it.
    dynamic_array<DelayedCall> removed(kMemTempAlloc);
    for (Queue::iterator it = m_Queue.begin(); it != m_Queue.end();)
    {
        Queue::iterator next = std::next(it);
        if (it->second.object == object && match(it->second, context))
        {
            DelayedCall call = it->second;
            if (Erase(it) && call.cleanup != nullptr)
                removed.push_back(call);
        }
        it = next;
    }
    for (const DelayedCall& call : removed)
        call.cleanup(call.userData);
}

void DelayedCallManager::CancelCallDelayed(InstanceID object, DelayedCallback* callback,
                                           DelayedCallMatch* predicate, void* matchData)
{
    CallbackMatch match = {callback, predicate, matchData};
    RemoveMatching(
        object,
        [](const DelayedCall& call, void* context)
        {
            const CallbackMatch& m = *static_cast<const CallbackMatch*>(context);
            return call.callback == m.callback &&
                   (m.predicate == nullptr || m.predicate(call.userData, m.matchData));
        },
        &match);
}

void DelayedCallManager::CancelCallDelayed2(InstanceID object, DelayedCallback* callbackA,
                                            DelayedCallback* callbackB)
{
    DelayedCallback* callbacks[2] = {callbackA, callbackB};
    RemoveMatching(
        object,
        [](const DelayedCall& call, void* context)
        {
            DelayedCallback* const* either = static_cast<DelayedCallback* const*>(context);
            return call.callback == either[0] || call.callback == either[1];
        },
        callbacks);
}

bool DelayedCallManager::HasDelayedCall(InstanceID object, DelayedCallback* callback,
                                        DelayedCallMatch* predicate, void* matchData) const
{
    for (const auto& entry : m_Queue)
    {
        const DelayedCall& call = entry.second;
        if (call.object == object && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::Update(std::int32_t mode)
{
    // A nested update would move the cursor of the running one onto entries it then erases.
    if (m_InUpdate)
    {
        ErrorString("DelayedCallManager::Update cannot run from inside a delayed call.");
        return;
    }
    m_InUpdate = true;

    const GameClockReadings clocks = ReadGameClocks();
    const double now = clocks.curTime;
    const std::int32_t frameCount = clocks.frameCount;
    ++m_UpdateCount;

    Queue::iterator it = m_Queue.begin();
    while (it != m_Queue.end() && now >= it->first)
    {
        m_Cursor = std::next(it);
        const double time = it->first;
        DelayedCall call = it->second;
        if ((call.mode & mode) == 0 || call.addedInUpdate == m_UpdateCount || frameCount < call.frame)
        {
            it = m_Cursor;
            continue;
        }

        Object* object = FindLiveObject(call.object);
        if (object == nullptr)
        {
            m_Queue.erase(it);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        else if (call.repeat)
        {
            const double nextTime = time + call.repeatRate;
            if (call.mode & kNotBeforeNextFrame)
                call.frame = frameCount + 1;
            // A rate too small to move the due time would bring the call back into this walk
            // behind every equal-time call for ever; it waits for the next update instead.
            if (!(nextTime > time))
                call.addedInUpdate = m_UpdateCount;
            Queue::iterator renewed = m_Queue.emplace(nextTime, call);
            m_Queue.erase(it);

            RunningCall running = {renewed, false};
            m_Running = &running;
            call.callback(object, call.userData);
            m_Running = nullptr;
            if (running.removed && call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        else
        {
            m_Queue.erase(it);
            if (call.callback(object, call.userData) == 1 && call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        it = m_Cursor;
    }
    m_Cursor = m_Queue.end();
    m_InUpdate = false;
}

void DelayedCallManager::ClearAll()
{
    // Calls queued from here on are marked with this counter and dropped without running.
    const std::int32_t clearMark = ++m_UpdateCount;
    while (!m_Queue.empty())
    {
        Queue::iterator first = m_Queue.begin();
        DelayedCall call = first->second;
        bool cleanupNow = Erase(first);
        if ((call.mode & kRunOnClear) && call.addedInUpdate != clearMark)
        {
            if (Object* object = FindLiveObject(call.object))
                call.callback(object, call.userData);
        }
        if (cleanupNow && call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    m_Cursor = m_Queue.end();
}

void DelayedCallManager::DropAll()
{
    while (!m_Queue.empty())
    {
        Queue::iterator first = m_Queue.begin();
        DelayedCall call = first->second;
        if (Erase(first) && call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    m_Cursor = m_Queue.end();
}

DelayedCallManager* GetDelayedCallManager()
{
    GetManagerFromContext(kDelayedCallManagerIndex);
    return GetManagerOfTypeFromContext<DelayedCallManager>(kDelayedCallManagerIndex);
}
