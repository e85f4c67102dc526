#include "Runtime/GfxDevice/GfxDeviceStats.h"

void GfxDeviceStats::SetScreenMemory(int width, int height, int colorBytes, int depthBytes, int extraBytes)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (colorBytes >= 0)
        m_ColorBytes = colorBytes;
    if (depthBytes >= 0)
        m_DepthBytes = depthBytes;
    if (extraBytes >= 0)
        m_ExtraBytes = extraBytes;
    m_ScreenMemoryBytes =
        static_cast<std::int64_t>(width) * height * (m_ColorBytes + m_DepthBytes + m_ExtraBytes);
}

void GfxDeviceStats::ResetFrame()
{
    drawCalls = 0;
    setPassCalls = 0;
    renderTargetChanges = 0;
}
