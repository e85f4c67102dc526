#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <cstring>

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
    drawCalls = setPassCalls = renderTargetChanges = primitives = vertices = 0;
    dynamicBatches = dynamicBatchedMeshes = dynamicBatchedPrimitives = dynamicBatchedVertices = 0;
    staticBatches = staticBatchedMeshes = staticBatchedPrimitives = staticBatchedVertices = 0;
    instancedBatches = instancedBatchedDraws = shadowCasters = usedTextureCount = visibleSkinnedMeshes = 0;
    dynamicBatchingTimeNs = usedTextureBytes = renderTextureBytes = 0;
    std::memset(extraCounters, 0, sizeof(extraCounters));
}

void GfxDeviceStats::BeginTimer(double now)
{
    m_TimerRunning = true;
    m_TimerStart = now;
}

void GfxDeviceStats::EndTimer(double now)
{
    m_TimerRunning = false;
    m_TimerSeconds += static_cast<float>(now - m_TimerStart);
}

void GfxDeviceStats::CopyFrameFiguresFrom(const GfxDeviceStats& other)
{
    drawCalls = other.drawCalls;
    setPassCalls = other.setPassCalls;
    renderTargetChanges = other.renderTargetChanges;
    primitives = other.primitives;
    vertices = other.vertices;
    dynamicBatches = other.dynamicBatches;
    dynamicBatchedMeshes = other.dynamicBatchedMeshes;
    dynamicBatchedPrimitives = other.dynamicBatchedPrimitives;
    dynamicBatchedVertices = other.dynamicBatchedVertices;
    staticBatches = other.staticBatches;
    staticBatchedMeshes = other.staticBatchedMeshes;
    staticBatchedPrimitives = other.staticBatchedPrimitives;
    staticBatchedVertices = other.staticBatchedVertices;
    instancedBatches = other.instancedBatches;
    instancedBatchedDraws = other.instancedBatchedDraws;
    shadowCasters = other.shadowCasters;
    usedTextureCount = other.usedTextureCount;
    visibleSkinnedMeshes = other.visibleSkinnedMeshes;
    dynamicBatchingTimeNs = other.dynamicBatchingTimeNs;
    usedTextureBytes = other.usedTextureBytes;
    renderTextureBytes = other.renderTextureBytes;
    std::memcpy(extraCounters, other.extraCounters, sizeof(extraCounters));
    m_TimerSeconds = other.m_TimerSeconds;
}
