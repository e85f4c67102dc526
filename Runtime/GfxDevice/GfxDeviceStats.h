#pragma once
// The frame statistics of one graphics device: the screen memory the back buffer takes, the
// per-frame counters and totals that devices and renderers add to, and a timer around the frame's
// rendering. Owned by its device (a current and a saved copy); used on the thread that owns the
// device.

#include <cstdint>

class GfxDeviceStats
{
public:
    GfxDeviceStats() { ResetFrame(); }
    virtual ~GfxDeviceStats() = default;

    // Records the back buffer's size: width and height are stored, and each per-pixel byte count
    // replaces the stored one only when it is 0 or more. The screen memory is then width x height
    // x the sum of the three counts.
    virtual void SetScreenMemory(int width, int height, int colorBytes, int depthBytes, int extraBytes);
    // Called before the record is copied to another thread; nothing to do here.
    virtual void BeforeCopy() {}

    // Zeroes the per-frame counters and totals; the screen memory and the timer stay.
    void ResetFrame();
    // The timer: running while set, its seconds added up when stopped. Now is the startup clock.
    void BeginTimer(double now);
    void EndTimer(double now);
    bool IsTimerRunning() const { return m_TimerRunning; }
    float GetTimerSeconds() const { return m_TimerSeconds; }
    // Copies the counters, totals, the timer's seconds and the extra counters of other.
    void CopyFrameFiguresFrom(const GfxDeviceStats& other);

    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    std::int64_t GetScreenMemoryBytes() const { return m_ScreenMemoryBytes; }

    // Per-frame counters.
    std::int32_t drawCalls;
    std::int32_t setPassCalls;
    std::int32_t renderTargetChanges;
    std::int32_t primitives;
    std::int32_t vertices;
    std::int32_t dynamicBatches;
    std::int32_t dynamicBatchedMeshes;
    std::int32_t dynamicBatchedPrimitives;
    std::int32_t dynamicBatchedVertices;
    std::int32_t staticBatches;
    std::int32_t staticBatchedMeshes;
    std::int32_t staticBatchedPrimitives;
    std::int32_t staticBatchedVertices;
    std::int32_t instancedBatches;
    std::int32_t instancedBatchedDraws;
    std::int32_t shadowCasters;
    std::int32_t usedTextureCount;
    std::int32_t visibleSkinnedMeshes;
    // Per-frame totals.
    std::int64_t dynamicBatchingTimeNs;
    std::int64_t usedTextureBytes;
    std::int64_t renderTextureBytes;
    // Counters other subsystems keep with the frame's figures.
    std::uint64_t extraCounters[8];

private:
    int m_ScreenWidth = 64;
    int m_ScreenHeight = 64;
    int m_ColorBytes = 4;
    int m_DepthBytes = 4;
    int m_ExtraBytes = 4;
    std::int64_t m_ScreenMemoryBytes = 64 * 64 * 12;
    double m_TimerStart = 0.0;
    float m_TimerSeconds = 0.0f;
    bool m_TimerRunning = false;
};
