#pragma once
// A window layer for tests that keeps only the quit request: raised and cleared as the quit code
// asks, pumping nothing. Publish it with SetPlayerEventSource and take it back after.

#include "Runtime/Player/PlayerEventSource.h"

class QuitFlagEventSource final : public PlayerEventSource
{
public:
    void PumpWindowEvents() override {}
    bool IsQuitRequested() const override { return m_Requested; }
    void SetQuitRequested(bool requested) override { m_Requested = requested; }
    bool m_Requested = false;
};
