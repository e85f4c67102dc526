#pragma once
// What the screen capture module publishes (GetScreenCaptureModuleInterface) for code that asks
// whether a capture is pending and performs it.

class ScreenCaptureModuleInterface
{
public:
    virtual ~ScreenCaptureModuleInterface() = default;
    virtual bool IsCaptureRequested();
    virtual void PerformPendingCapture();
};
