#pragma once
// AdvertisingIdentifierState: requests for the device's advertising identifier and its ad-tracking
// flag (Application.RequestAdvertisingIdentifierAsync, and engine listeners such as a connect
// client). No service of the Linux player supplies an identifier, so every request is answered
// false at once and nothing is kept: a delegate or listener queued for a result that never comes
// would only be held, unbounded, until exit. The state moves from "no fetch started" to "finished"
// at the first request. One record, made by the runtime's initialisation and destroyed by its
// clean-up; requests come from the main thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/BaseClasses/ObjectScriptingBridge.h"

class AdvertisingIdentifierState;

// An engine object waiting for the identifier; it would read it from the state.
class AdvertisingIdentifierListener
{
public:
    virtual void OnAdvertisingIdentifier(AdvertisingIdentifierState& state, bool trackingEnabled,
                                         const core::string& errorMessage) = 0;

protected:
    ~AdvertisingIdentifierListener() = default;
};

class AdvertisingIdentifierState
{
public:
    enum FetchState : std::int32_t
    {
        kFetchNotStarted = 0,
        kFetchFinished = 1,
        kFetchInProgress = 3,
    };

    // Whether the delegate (an Application.AdvertisingIdentifierCallback) was or will be called:
    // always false here. The delegate is neither called nor retained.
    bool RequestWithManagedCallback(ScriptingObjectPtr callback);
    // The same for an engine listener, which is neither called nor remembered.
    bool RequestWithNativeListener(AdvertisingIdentifierListener* listener);
    // True: there is never a fresh identifier.
    bool NeedsRefresh() const;
    // False, and the state becomes finished.
    bool HasFreshResult();

    FetchState GetFetchState() const { return m_State.load(std::memory_order_relaxed); }

private:
    std::atomic<FetchState> m_State{kFetchNotStarted};
};

// The record, or null outside the runtime's life.
AdvertisingIdentifierState* GetAdvertisingIdentifierState();
