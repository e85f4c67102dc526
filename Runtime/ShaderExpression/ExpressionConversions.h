#pragma once
// Element conversions of the expression language, shared by the casts, the binary operators and
// swizzled assignments. Elements are handled as their storage types: a bool element as its byte
// (std::uint8_t), an int as std::int32_t, a float as float. Every conversion is defined for every
// input: NaN and floats outside the int range become the smallest int instead of undefined
// behaviour.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/ShaderExpression/ExpressionValue.h"

// Float to int truncates toward zero; NaN and values outside the int range give -2147483648.
inline std::int32_t ConvertFloatToInt(float value)
{
    if (value >= -2147483648.0f && value < 2147483648.0f)
        return static_cast<std::int32_t>(value);
    return INT32_MIN;
}

// To bool: a bool byte unchanged, an int true when not 0, a float true unless it compares equal to
// 0 (NaN is true, -0.0 false). To int: a bool byte as its number, a float truncated. To float: a
// bool byte as its number, an int to the nearest float (ties to even).
template <class To, class From>
To ConvertExpressionElement(From from)
{
    if constexpr (std::is_same_v<To, From>)
        return from;
    else if constexpr (std::is_same_v<To, ExpressionBoolElement>)
        return from != From(0) ? 1 : 0;
    else if constexpr (std::is_same_v<To, std::int32_t>)
    {
        if constexpr (std::is_same_v<From, float>)
            return ConvertFloatToInt(from);
        else
            return static_cast<std::int32_t>(from);
    }
    else
        return static_cast<float>(from);
}

// Element index of value read under its own base type and converted; a value whose base type
// names no element type reads as 0.
template <class To>
To ReadConvertedExpressionElement(const ExpressionValue& value, std::uint64_t index)
{
    switch (value.baseType)
    {
    case kBaseTypeBool:
        return ConvertExpressionElement<To>(ReadExpressionElement<ExpressionBoolElement>(value, index));
    case kBaseTypeInt:
        return ConvertExpressionElement<To>(ReadExpressionElement<std::int32_t>(value, index));
    case kBaseTypeFloat:
        return ConvertExpressionElement<To>(ReadExpressionElement<float>(value, index));
    default:
        return To(0);
    }
}
