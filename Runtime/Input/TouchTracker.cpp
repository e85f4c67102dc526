#include "Runtime/Input/TouchTracker.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
// The tap radius: 0.4 cm, in inches, times the surface's dots per inch.
constexpr float kTapRadiusInches = 0.4f * 0.393701f;
// A Stationary touch must move at least this far to count as Moved.
constexpr float kMoveThreshold = 0.5f;
// A touch whose previous position is this close to the origin had none yet: no delta from it.
constexpr float kUnsetPositionEpsilon = 0.00001f;
// The values of the Touch record's further words when a touch begins.
constexpr float kBeganExtraValues[7] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// False when the timestamp does not fit in 64-bit microseconds.
bool ToMicroseconds(std::int64_t timestamp, std::int32_t frequency, std::int64_t& microseconds)
{
    if (frequency <= kMicrosecondsPerSecond)
        return !__builtin_mul_overflow(timestamp, kMicrosecondsPerSecond / frequency, &microseconds);
    microseconds = timestamp / (frequency / kMicrosecondsPerSecond);
    return true;
}
} // namespace

TouchTracker::TouchTracker(bool singleTouchOnly, float dpi) : TouchTracker(singleTouchOnly, false, dpi) {}

TouchTracker::TouchTracker(bool singleTouchOnly, bool capabilityFlag, float dpi)
    : m_UsedIds(0), m_TrackerFrame(1), m_Dpi(dpi), m_TapRadius(dpi * kTapRadiusInches),
      m_TapRadiusSquared(m_TapRadius * m_TapRadius), m_CapabilityFlag(capabilityFlag),
      m_SecondCapabilityFlag(false), m_MultiTouchEnabled(!singleTouchOnly), m_SingleTouchOnly(singleTouchOnly)
{
    Reset();
}

void TouchTracker::ClearSlot(Slot& slot)
{
    slot.touch.id = -1;
    slot.touch.position = Vector2f(0.0f, 0.0f);
    slot.touch.rawPosition = Vector2f(0.0f, 0.0f);
    slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    slot.touch.deltaTime = 0.0f;
    slot.touch.tapCount = 0;
    slot.touch.phase = kTouchCanceled;
    for (int i = 0; i < 7; ++i)
        slot.touch.extra[i] = kBeganExtraValues[i];
    slot.timestamp = 0;
    slot.sourceId = -1;
    slot.lastUpdateFrame = 0;
    slot.beganFrame = 0;
    slot.pendingPhase = 0;
}

void TouchTracker::Reset()
{
    for (Slot& slot : m_Touches)
        ClearSlot(slot);
    m_UsedIds = 0;
    m_TrackerFrame = 1;
}

void TouchTracker::ExpireTouch(Slot& slot)
{
    if (!slot.IsUsed())
    {
        ErrorString("Trying to expire empty touch slot!");
        return;
    }
    m_UsedIds &= ~(1u << slot.touch.id);
    ClearSlot(slot);
}

int TouchTracker::FindLowestFreeIdentifier() const
{
    for (int id = 0; id < kMaxTouches; ++id)
    {
        if ((m_UsedIds & (1u << id)) == 0)
            return id;
    }
    return -1;
}

void TouchTracker::TakeLowestIdentifier(Slot& slot)
{
    const int lowest = FindLowestFreeIdentifier();
    if (lowest < 0 || lowest >= slot.touch.id)
        return;
    m_UsedIds |= 1u << lowest;
    m_UsedIds &= ~(1u << slot.touch.id);
    slot.touch.id = lowest;
}

bool TouchTracker::IsWithinTapRadius(const Vector2f& a, const Vector2f& b) const
{
    return DistanceSquared(a, b) < m_TapRadiusSquared;
}

void TouchTracker::BeginFrame()
{
    ++m_TrackerFrame;
    UpdateFrame();
}

void TouchTracker::UpdateFrame()
{
    for (Slot& slot : m_Touches)
    {
        if (!slot.IsUsed() || slot.HasEnded())
            continue;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.touch.deltaTime = 0.0f;
        slot.lastUpdateFrame = m_TrackerFrame;
        if (slot.HasPendingEnd())
        {
            slot.touch.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
        }
        else
        {
            slot.touch.phase = kTouchStationary;
        }
    }
}

void TouchTracker::ExpireOldTouches(std::int64_t timestamp)
{
    for (Slot& slot : m_Touches)
    {
        if (slot.IsUsed() && slot.lastUpdateFrame < m_TrackerFrame && slot.HasEnded() &&
            timestamp - slot.timestamp > kTapWindowMicroseconds)
            ExpireTouch(slot);
    }
}

void TouchTracker::UpdateTouch(Slot& slot, std::int32_t phase, std::int64_t timestamp,
                               const Vector2f& position)
{
    if (phase == kTouchEnded || phase == kTouchCanceled)
    {
        if (slot.beganFrame == m_TrackerFrame)
            slot.pendingPhase = phase;
        else
            slot.touch.phase = phase;
        if (phase == kTouchCanceled)
        {
            // A cancel ends every other live touch of the surface at the next frame start.
            for (Slot& other : m_Touches)
            {
                if (&other != &slot && other.IsUsed() && !other.IsFinished())
                    other.pendingPhase = kTouchCanceled;
            }
        }
    }
    else if (phase == kTouchMoved)
    {
        if (slot.touch.phase == kTouchStationary &&
            DistanceSquared(position, slot.touch.position) >= kMoveThreshold * kMoveThreshold)
            slot.touch.phase = kTouchMoved;
    }

    const Vector2f old = slot.touch.position;
    if (std::fabs(old.x) > kUnsetPositionEpsilon || std::fabs(old.y) > kUnsetPositionEpsilon)
    {
        slot.touch.deltaPosition.x += position.x - old.x;
        slot.touch.deltaPosition.y += position.y - old.y;
    }
    slot.touch.position = position;
    if (slot.timestamp != 0)
        slot.touch.deltaTime += static_cast<float>(timestamp - slot.timestamp) / kMicrosecondsPerSecond;
    slot.timestamp = timestamp;
    slot.lastUpdateFrame = m_TrackerFrame;
}

void TouchTracker::BeginTouch(Slot* reused, std::int32_t sourceId, std::int32_t tapsBefore,
                              std::int64_t timestamp, const Vector2f& position)
{
    Slot* slot = reused;
    if (slot != nullptr)
    {
        // The slot of a finished touch still holds that touch's last movement.
        slot->touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot->touch.deltaTime = 0.0f;
    }
    else
    {
        const int id = FindLowestFreeIdentifier();
        if (id < 0)
            return;
        for (Slot& candidate : m_Touches)
        {
            if (!candidate.IsUsed())
            {
                slot = &candidate;
                break;
            }
        }
        if (slot == nullptr)
            return;
        m_UsedIds |= 1u << id;
        slot->touch.id = id;
        slot->touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot->touch.deltaTime = 0.0f;
        slot->pendingPhase = 0;
    }

    slot->touch.tapCount = tapsBefore + 1;
    slot->sourceId = sourceId;
    slot->touch.position = position;
    slot->touch.rawPosition = position;
    slot->beganFrame = m_TrackerFrame;
    slot->lastUpdateFrame = m_TrackerFrame;
    slot->touch.phase = kTouchBegan;
    slot->timestamp = timestamp;
    for (int i = 1; i < 7; ++i)
        slot->touch.extra[i] = kBeganExtraValues[i];
    TakeLowestIdentifier(*slot);
}

void TouchTracker::AddTouchEvent(std::int32_t sourceId, std::int32_t phase, std::int64_t timestamp,
                                 std::int32_t timestampFrequency, float x, float y)
{
    if (phase < kTouchBegan || phase > kTouchCanceled)
    {
        ErrorString(FormatString("Touch event with an unknown phase %d ignored", phase).c_str());
        return;
    }
    if (timestampFrequency < 1)
    {
        ErrorString(
            FormatString("Touch event with a timestamp frequency of %d ignored", timestampFrequency).c_str());
        return;
    }
    if (!GetMultiTouchEnabled() && sourceId >= 1)
        return;
    std::int64_t now = 0;
    if (!ToMicroseconds(timestamp, timestampFrequency, now))
    {
        ErrorString("Touch event with a timestamp out of range ignored");
        return;
    }

    const Vector2f position(x, y);
    ExpireOldTouches(now);

    Slot* candidate = nullptr;
    std::int32_t tapsBefore = 0;
    for (Slot& slot : m_Touches)
    {
        if (!slot.IsUsed() || slot.sourceId != sourceId)
            continue;
        if (phase != kTouchBegan)
        {
            if (slot.IsFinished())
                continue;
            // Only one live touch per source identifier survives.
            if (candidate != nullptr)
                ExpireTouch(*candidate);
            candidate = &slot;
        }
        else if (slot.IsFinished())
        {
            if (slot.lastUpdateFrame < m_TrackerFrame)
                candidate = &slot;
            if (now - slot.timestamp < kTapWindowMicroseconds &&
                IsWithinTapRadius(slot.touch.position, position))
                tapsBefore = slot.touch.tapCount;
        }
    }

    if (phase != kTouchBegan)
    {
        if (candidate != nullptr)
            UpdateTouch(*candidate, phase, now, position);
        return;
    }
    BeginTouch(candidate, sourceId, tapsBefore, now, position);
}

void TouchTracker::ResolveSameFrameTaps()
{
    auto isSameFrameTap = [this](const Slot& slot)
    {
        return slot.IsUsed() && slot.beganFrame == m_TrackerFrame && slot.lastUpdateFrame == m_TrackerFrame &&
               !slot.HasEnded();
    };
    for (Slot& tap : m_Touches)
    {
        if (!isSameFrameTap(tap) || !tap.HasPendingEnd())
            continue;
        Slot* later = nullptr;
        for (Slot& other : m_Touches)
        {
            if (&other == &tap || !isSameFrameTap(other) || other.sourceId != tap.sourceId ||
                other.touch.tapCount <= tap.touch.tapCount)
                continue;
            const std::int64_t after = other.timestamp - tap.timestamp;
            if (after >= 0 && after < kTapWindowMicroseconds &&
                IsWithinTapRadius(other.touch.position, tap.touch.position))
            {
                later = &other;
                break;
            }
        }
        if (later != nullptr)
        {
            tap.pendingPhase = 0;
            ExpireTouch(tap);
            TakeLowestIdentifier(*later);
        }
        else
        {
            TakeLowestIdentifier(tap);
        }
    }
}

int TouchTracker::GetTouchCount() const
{
    int count = 0;
    for (const Slot& slot : m_Touches)
    {
        if (slot.IsUsed() && slot.lastUpdateFrame == m_TrackerFrame)
            ++count;
    }
    return count;
}

int TouchTracker::GetActiveTouchCount() const
{
    int count = 0;
    for (const Slot& slot : m_Touches)
    {
        if (slot.IsUsed() && !slot.HasEnded())
            ++count;
    }
    return count;
}

bool TouchTracker::GetTouch(int index, Touch& touch) const
{
    if (index < 0)
        return false;
    for (const Slot& slot : m_Touches)
    {
        if (!slot.IsUsed() || slot.lastUpdateFrame != m_TrackerFrame)
            continue;
        if (index-- == 0)
        {
            touch = slot.touch;
            return true;
        }
    }
    return false;
}

int TouchTracker::GetTapCountAt(std::int64_t timestamp, const Vector2f& position) const
{
    int taps = 0;
    for (const Slot& slot : m_Touches)
    {
        if (slot.IsUsed() && timestamp - slot.timestamp < kTapWindowMicroseconds &&
            IsWithinTapRadius(slot.touch.position, position) && slot.touch.tapCount > taps)
            taps = slot.touch.tapCount;
    }
    return taps;
}

bool TouchTracker::HasTouchFromSource(std::int32_t sourceId) const
{
    for (const Slot& slot : m_Touches)
    {
        if (slot.IsUsed() && slot.sourceId == sourceId)
            return true;
    }
    return false;
}

int TouchTracker::GetTouchesFromSource(std::int32_t sourceId, int* slots) const
{
    int count = 0;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        if (m_Touches[i].IsUsed() && m_Touches[i].sourceId == sourceId)
            slots[count++] = i;
    }
    return count;
}
