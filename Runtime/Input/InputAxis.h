#pragma once
// InputAxis: one named virtual control, computed once per frame from keys and buttons (moving
// towards its target at its sensitivity and falling back at its gravity), from the mouse's motion
// or from a joystick axis with a dead zone. Several axes may share a name; queries by name take the
// value of largest magnitude among them (InputManager). Stored in the input manager's data with
// its buttons as key names.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

class InputManager;

enum AxisType : std::int32_t
{
    kAxisKeyOrMouseButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystickAxis = 2,
};

// A 32-bit hash of the bytes of the text: names of up to 16 bytes (every default axis) are hashed
// here from their first and last eight bytes, longer ones with CityHash64.
std::uint32_t HashLongAxisName(const char* text, std::size_t length);
inline std::uint32_t HashAxisName(const char* text, std::size_t length)
{
    if (length > 16)
        return HashLongAxisName(text, length);
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (length >= 8)
    {
        std::memcpy(&first, text, 8);
        std::memcpy(&last, text + length - 8, 8);
    }
    else if (length >= 4)
    {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + length - 4, 4);
        first = head;
        last = tail;
    }
    else if (length > 0)
    {
        first = static_cast<std::uint8_t>(text[0]) |
                static_cast<std::uint64_t>(static_cast<std::uint8_t>(text[length / 2])) << 8 |
                static_cast<std::uint64_t>(static_cast<std::uint8_t>(text[length - 1])) << 16;
    }
    std::uint64_t h = (first ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
    h ^= ((last + length) ^ (h >> 29)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<std::uint32_t>(h >> 32);
}

// The first and the last Word of two texts of the given length (at least one Word long) are equal.
template <class Word>
bool SameAxisNameEnds(const char* a, const char* b, std::size_t length)
{
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&a1, a + length - sizeof(Word), sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&b1, b + length - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether the two texts of the given length hold the same bytes; names of up to 16 bytes are
// compared as two words each, without a call.
inline bool SameAxisNameBytes(const char* a, const char* b, std::size_t length)
{
    if (length > 16)
        return std::memcmp(a, b, length) == 0;
    if (length >= 8)
        return SameAxisNameEnds<std::uint64_t>(a, b, length);
    if (length >= 4)
        return SameAxisNameEnds<std::uint32_t>(a, b, length);
    for (std::size_t i = 0; i < length; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

class InputAxis
{
public:
    MOXEL_DECLARE_SERIALIZE(InputAxis)

    InputAxis();
    explicit InputAxis(const core::string& name);

    // One frame's computation over the manager's device state, with the frame's delta time.
    virtual void Update(const InputManager& input, float deltaTime);

    // m_RawValue for a key axis, the value for the other kinds.
    float GetRawValue() const { return type == kAxisKeyOrMouseButton ? m_RawValue : m_Value; }
    float GetValue() const { return m_Value; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }
    // The label of a direction, for the input configuration.
    core::string GetDescriptiveName(bool negative) const;

    const core::string& GetName() const { return m_Name; }
    std::uint32_t GetNameHash() const { return m_NameHash; }
    void SetName(const core::string& name);
    // Hash, length and bytes equal.
    bool HasName(const core::string& name, std::uint32_t hash) const
    {
        return m_NameHash == hash && m_Name.size() == name.size() &&
               SameAxisNameBytes(name.c_str(), m_Name.c_str(), name.size());
    }

    void MakeKeyAxis(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouseAxis(int mouseAxis);
    void MakeJoystickAxis(int joystickAxis);

    core::string descriptiveName;
    core::string descriptiveNegativeName;
    std::int32_t positiveButton = 0;
    std::int32_t negativeButton = 0;
    std::int32_t altPositiveButton = 0;
    std::int32_t altNegativeButton = 0;
    std::int32_t joyNum = 0;
    std::int32_t type = kAxisKeyOrMouseButton;
    // Mouse axis (0 horizontal, 1 vertical, 2 vertical scroll, 3 horizontal scroll) or joystick axis.
    std::int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    float UpdateKeyAxis(const InputManager& input, float value, float deltaTime);
    float UpdateJoystickAxis(const InputManager& input) const;

    core::string m_Name;
    std::uint32_t m_NameHash;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
};
