#include "Runtime/Input/InputAxis.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/CityHash.h"

std::uint32_t HashLongAxisName(const char* text, std::size_t length)
{
    return static_cast<std::uint32_t>(CityHash64(text, length));
}

InputAxis::InputAxis() : m_NameHash(HashAxisName("", 0)) {}

InputAxis::InputAxis(const core::string& name)
    : m_Name(name), m_NameHash(HashAxisName(name.c_str(), name.size()))
{
}

void InputAxis::SetName(const core::string& name)
{
    m_Name = name;
    m_NameHash = HashAxisName(m_Name.c_str(), m_Name.size());
}

void InputAxis::MakeKeyAxis(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = kAxisKeyOrMouseButton;
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

void InputAxis::MakeButton(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = 0;
    altNegativeButton = 0;
    type = kAxisKeyOrMouseButton;
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

void InputAxis::MakeMouseAxis(int mouseAxis)
{
    type = kAxisMouseMovement;
    axis = mouseAxis;
    dead = 0.0f;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystickAxis(int joystickAxis)
{
    type = kAxisJoystickAxis;
    axis = joystickAxis;
    sensitivity = 1.0f;
    dead = 0.19f;
    gravity = 0.0f;
    snap = false;
    invert = false;
}

float InputAxis::UpdateKeyAxis(const InputManager& input, float v, float dt)
{
    const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
    const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
    m_RawValue = 0.0f;
    if (positive && negative)
        return v;
    if (positive)
    {
        if (snap && v < 0.0f)
            v = 0.0f;
        else
        {
            v += dt * sensitivity;
            if (v < 0.0f)
                v += dt * gravity;
        }
        m_RawValue = 1.0f;
        return std::min(v, 1.0f);
    }
    if (negative)
    {
        if (snap && v > 0.0f)
            v = 0.0f;
        else
        {
            v -= dt * sensitivity;
            if (v > 0.0f)
                v -= dt * gravity;
        }
        m_RawValue = -1.0f;
        return std::max(v, -1.0f);
    }
    if (gravity != 0.0f)
    {
        if (v > 0.0f)
            v = std::max(v - dt * gravity, 0.0f);
        else if (v < 0.0f)
            v = std::min(v + dt * gravity, 0.0f);
    }
    return v;
}

float InputAxis::UpdateJoystickAxis(const InputManager& input) const
{
    const float p = input.GetJoystickPosition(joyNum, axis) * sensitivity;
    if (p > 1.0f)
        return 1.0f;
    if (p < -1.0f)
        return -1.0f;
    if (-dead < p && p < dead)
        return 0.0f;
    // A dead zone of the whole range leaves nothing to scale: the axis stays at rest.
    if (!(dead < 1.0f))
        return 0.0f;
    if (p > 0.0f)
        return (p - dead) / (1.0f - dead);
    return -((-p - dead) / (1.0f - dead));
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    float v = invert ? -m_Value : m_Value;
    switch (type)
    {
    case kAxisMouseMovement:
    {
        const float* delta = input.GetMouseDelta();
        const float d = axis == 0 ? delta[0] : axis == 1 ? delta[1] : axis == 3 ? delta[2] : delta[3];
        v = d * sensitivity;
        break;
    }
    case kAxisJoystickAxis:
        v = UpdateJoystickAxis(input);
        break;
    case kAxisKeyOrMouseButton:
        v = UpdateKeyAxis(input, v, deltaTime);
        break;
    default:
        break; // an axis of no known kind holds its value
    }
    if (invert)
    {
        v = -v;
        m_RawValue = -m_RawValue;
    }
    m_Value = v;
}

core::string InputAxis::GetDescriptiveName(bool negative) const
{
    if (negative)
    {
        if (!descriptiveNegativeName.empty())
            return descriptiveNegativeName;
        core::string label = descriptiveName.empty() ? m_Name : descriptiveName;
        label += " (-)";
        return label;
    }
    core::string label = descriptiveName.empty() ? m_Name : descriptiveName;
    const bool markPositive =
        negativeButton != 0 && (descriptiveName.empty() || descriptiveNegativeName.empty());
    if (markPositive)
        label += " (+)";
    return label;
}
