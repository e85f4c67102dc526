#pragma once
// TouchTracker: the model of a touch screen. A platform's touch source feeds it raw events (its own
// pointer identifier, a phase, a position and a timestamp) and it keeps up to 32 touches as the
// per-frame records scripts read: small identifiers reused from 0, one phase per touch and frame,
// movement and time accumulated since the frame began, and a tap count that recognises repeated
// taps at one place. A touch that ends stays visible for one frame; its slot is reused or freed a
// short time later.
//
// Contract: one tracker per touch source, driven from the main thread: BeginFrame once at the start
// of every frame, AddTouchEvent for each event of the frame, ResolveSameFrameTaps at its end. The
// Linux player has no touch source and makes no tracker.

#include <cstdint>

#include "Runtime/Math/Vector2.h"

enum TouchPhase : std::int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// The Touch record of the script interface (68 bytes, in this order).
struct Touch
{
    std::int32_t id;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f deltaPosition;
    float deltaTime;
    std::int32_t tapCount;
    std::int32_t phase;
    // Values the tracker sets when a touch begins and never changes.
    float extra[7];
};
static_assert(sizeof(Touch) == 68, "the script interface's Touch record is 17 words");

class TouchTracker
{
public:
    static constexpr int kMaxTouches = 32;
    // Taps in a row must begin less than this after the previous one's last event.
    static constexpr std::int64_t kTapWindowMicroseconds = 150000;

    TouchTracker(bool singleTouchOnly, float dpi);
    TouchTracker(bool singleTouchOnly, bool capabilityFlag, float dpi);
    virtual ~TouchTracker() = default;
    TouchTracker(const TouchTracker&) = delete;
    TouchTracker& operator=(const TouchTracker&) = delete;

    // Every slot free, no identifier used, frame 1.
    void Reset();
    // Moves on to the next frame, then UpdateFrame.
    void BeginFrame();
    // Live touches lose their deltas and become Stationary, or take the end that arrived in the
    // frame they began in.
    void UpdateFrame();
    // One event of the source. The timestamp counts ticks of frequency per second (at least 1); a
    // phase outside TouchPhase or a frequency below 1 is reported and ignored.
    void AddTouchEvent(std::int32_t sourceId, std::int32_t phase, std::int64_t timestamp,
                       std::int32_t timestampFrequency, float x, float y);
    // At the end of a frame: of two taps that began and ended within the frame at one place, the
    // earlier is dropped in favour of the later, which counts both.
    void ResolveSameFrameTaps();

    // Touches updated in the current frame.
    int GetTouchCount() const;
    // Touches neither Ended nor Canceled.
    int GetActiveTouchCount() const;
    // The index-th touch updated in the current frame, in slot order; false when there are fewer.
    bool GetTouch(int index, Touch& touch) const;
    // The highest tap count of the touches whose last event lies less than the tap window before
    // timestamp (microseconds) and strictly inside the tap radius of position; 0 when none.
    int GetTapCountAt(std::int64_t timestamp, const Vector2f& position) const;
    bool HasTouchFromSource(std::int32_t sourceId) const;
    // Fills slots (room for kMaxTouches) with the slot indices of the source's touches; their count.
    int GetTouchesFromSource(std::int32_t sourceId, int* slots) const;

    bool GetMultiTouchEnabled() const { return m_MultiTouchEnabled && !m_SingleTouchOnly; }
    void SetMultiTouchEnabled(bool enabled)
    {
        if (!m_SingleTouchOnly)
            m_MultiTouchEnabled = enabled;
    }
    bool GetCapabilityFlag() const { return m_CapabilityFlag; }
    bool GetSecondCapabilityFlag() const { return m_SecondCapabilityFlag; }
    bool IsTouchSupported() const { return true; }

    std::int64_t GetTrackerFrame() const { return m_TrackerFrame; }
    // 0.4 cm in pixels of the touch surface.
    float GetTapRadius() const { return m_TapRadius; }

private:
    struct Slot
    {
        Touch touch;
        std::int64_t timestamp;
        std::int32_t sourceId;
        std::int64_t lastUpdateFrame;
        std::int64_t beganFrame;
        // An end that arrived in the frame the touch began in, applied at the next frame start.
        std::int32_t pendingPhase;

        bool IsUsed() const { return touch.id != -1; }
        bool HasEnded() const { return touch.phase == kTouchEnded || touch.phase == kTouchCanceled; }
        bool HasPendingEnd() const { return pendingPhase == kTouchEnded || pendingPhase == kTouchCanceled; }
        bool IsFinished() const { return HasEnded() || HasPendingEnd(); }
    };

    static void ClearSlot(Slot& slot);
    void ExpireTouch(Slot& slot);
    void ExpireOldTouches(std::int64_t timestamp);
    // Gives the slot's touch the lowest free identifier when that is lower than its own.
    void TakeLowestIdentifier(Slot& slot);
    int FindLowestFreeIdentifier() const;
    bool IsWithinTapRadius(const Vector2f& a, const Vector2f& b) const;
    void UpdateTouch(Slot& slot, std::int32_t phase, std::int64_t timestamp, const Vector2f& position);
    void BeginTouch(Slot* reused, std::int32_t sourceId, std::int32_t tapsBefore, std::int64_t timestamp,
                    const Vector2f& position);

    Slot m_Touches[kMaxTouches];
    std::uint32_t m_UsedIds;
    std::int64_t m_TrackerFrame;
    float m_Dpi;
    float m_TapRadius;
    float m_TapRadiusSquared;
    bool m_CapabilityFlag;
    bool m_SecondCapabilityFlag;
    bool m_MultiTouchEnabled;
    bool m_SingleTouchOnly;
};
