#pragma once
// The frame statistics of one graphics device: the screen memory the back buffer takes and the
// per-frame counters that devices and renderers add to. Owned by its device; used on the thread
// that owns the device.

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

    void ResetFrame();

    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    std::int64_t GetScreenMemoryBytes() const { return m_ScreenMemoryBytes; }

    std::int32_t drawCalls = 0;
    std::int32_t setPassCalls = 0;
    std::int32_t renderTargetChanges = 0;

private:
    int m_ScreenWidth = 64;
    int m_ScreenHeight = 64;
    int m_ColorBytes = 4;
    int m_DepthBytes = 4;
    int m_ExtraBytes = 4;
    std::int64_t m_ScreenMemoryBytes = 64 * 64 * 12;
};
