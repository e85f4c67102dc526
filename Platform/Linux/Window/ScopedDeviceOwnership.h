#pragma once
// Holds the current graphics device's thread ownership for its lifetime, so that code touching
// OpenGL or SDL windows does not race a graphics worker that owns the context; nothing when the
// caller already runs on the render thread or no device exists.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"

class ScopedDeviceOwnership
{
public:
    ScopedDeviceOwnership() : m_Device(IsRenderThread() ? nullptr : GetCurrentGfxDevice())
    {
        if (m_Device != nullptr)
            m_Device->AcquireThreadOwnership();
    }
    ~ScopedDeviceOwnership()
    {
        if (m_Device != nullptr)
            m_Device->ReleaseThreadOwnership();
    }
    ScopedDeviceOwnership(const ScopedDeviceOwnership&) = delete;
    ScopedDeviceOwnership& operator=(const ScopedDeviceOwnership&) = delete;

private:
    GfxDevice* m_Device;
};
