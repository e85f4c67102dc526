#pragma once
// Test helper: while alive, the player loop runs a test's own frames: an empty step record, no
// fixed step ever due, the given device current, not in batch mode and rendering on. Everything
// it changed (the record, the fixed-step query, the batch flag, the rendering and present flags,
// the current device) is put back on destruction.

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Utilities/CommandLine.h"

class PlayerLoopTestScope
{
public:
    explicit PlayerLoopTestScope(GfxDevice* device)
        : m_SavedSteps(GetPlayerLoopCallbacks()), m_SavedQuery(gPlayerLoopStepFixedTime),
          m_SavedBatchMode(IsBatchmode()), m_SavedDevice(GetCurrentGfxDevice())
    {
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks{};
        SetPlayerLoopFixedStepQuery(&NoFixedStep);
        SetCurrentThreadGfxDevice(device);
        SetIsBatchmode(false);
        SetPlayerRenderingEnabled(true);
    }

    ~PlayerLoopTestScope()
    {
        SetCurrentThreadGfxDevice(m_SavedDevice);
        GetPlayerLoopCallbacks() = m_SavedSteps;
        SetPlayerLoopFixedStepQuery(m_SavedQuery);
        SetIsBatchmode(m_SavedBatchMode);
        SetPlayerRenderingEnabled(true);
        SetFramePendingPresent(true);
        SetPresentImmediately(true);
    }

    PlayerLoopTestScope(const PlayerLoopTestScope&) = delete;
    PlayerLoopTestScope& operator=(const PlayerLoopTestScope&) = delete;

private:
    static bool NoFixedStep() { return false; }

    PlayerLoopCallbacks m_SavedSteps;
    PlayerLoopFixedStepQuery m_SavedQuery;
    bool m_SavedBatchMode;
    GfxDevice* m_SavedDevice;
};
