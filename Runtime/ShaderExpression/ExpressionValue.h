#pragma once
// The values of the shader expression language: a scalar or a vector of two to four bool, int or
// float elements, held in a fixed 32-byte record that is passed and returned by value. Elements
// are packed from the first storage byte: a bool is one byte (0 or 1), an int a 32-bit two's
// complement integer, a float a 32-bit IEEE-754 single. Every value the language computes has
// zero in the storage bytes past its last element.
//
// A caller that fills values itself (the variables of an expression) may put anything in them;
// every operation of the language reads at most the 16 bytes of storage and at most four elements,
// whatever the count and base type say.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"

enum ExpressionBaseType : std::int32_t
{
    kBaseTypeNone = 0, // no value, or a type known only at evaluation
    kBaseTypeBool = 1,
    kBaseTypeInt = 2,
    kBaseTypeFloat = 3,
};

// The operator codes of the unary and binary operator nodes.
enum ExpressionOperator : std::int32_t
{
    kOperatorAnd = 0,
    kOperatorOr = 1,
    kOperatorEquals = 2,
    kOperatorNotEquals = 3,
    kOperatorLess = 4,
    kOperatorLessEqual = 5,
    kOperatorGreater = 6,
    kOperatorGreaterEqual = 7,
    kOperatorNot = 8,
    kOperatorNegate = 9,
    kOperatorPlus = 10,
    kOperatorMinus = 11,
    kOperatorMultiply = 12,
    kOperatorDivide = 13,
};

constexpr std::uint64_t kExpressionMaxElements = 4;
constexpr std::size_t kExpressionValueStorage = 16;

struct ExpressionValue
{
    std::uint8_t data[kExpressionValueStorage];
    std::int32_t baseType; // an ExpressionBaseType; a caller-filled value may hold any number
    std::uint64_t count;   // 1 for a scalar, 2 to 4 for a vector, 0 for the empty value
};
static_assert(sizeof(ExpressionValue) == 32, "an expression value is a 32-byte record");

// The caller's values of the variables, one per slot of the variable table.
using ExpressionValueArray = dynamic_array<ExpressionValue>;

// The empty value: base type none, no elements, zero storage.
inline ExpressionValue MakeEmptyExpressionValue()
{
    ExpressionValue value;
    std::memset(&value, 0, sizeof(value));
    return value;
}

// A value of the given type and count with all storage zero.
inline ExpressionValue MakeZeroedExpressionValue(std::int32_t baseType, std::uint64_t count)
{
    ExpressionValue value = MakeEmptyExpressionValue();
    value.baseType = baseType;
    value.count = count;
    return value;
}

inline bool IsExpressionElementType(std::int32_t baseType)
{
    return baseType == kBaseTypeBool || baseType == kBaseTypeInt || baseType == kBaseTypeFloat;
}

// The number of elements an operation may read or write for a value of this count.
inline std::uint64_t ClampExpressionCount(std::uint64_t count)
{
    return count < kExpressionMaxElements ? count : kExpressionMaxElements;
}

// Element index of a value in the storage type Element (std::uint8_t for a bool element, std::int32_t
// for an int, float for a float). index is below four, so every access stays inside the 16 bytes of
// storage. Bool elements are handled as their byte, never as a C++ bool, since a caller-filled or
// bit-copied byte may hold another value than 0 or 1.
using ExpressionBoolElement = std::uint8_t;

template <class Element>
Element ReadExpressionElement(const ExpressionValue& value, std::uint64_t index)
{
    Element element;
    std::memcpy(&element, value.data + index * sizeof(Element), sizeof(Element));
    return element;
}

template <class Element>
void WriteExpressionElement(ExpressionValue& value, std::uint64_t index, Element element)
{
    std::memcpy(value.data + index * sizeof(Element), &element, sizeof(Element));
}

// Bytes per element in the layout of a base type: 1 for bool, 4 for int and float, 0 for none and
// for numbers that name no type.
inline std::size_t ExpressionElementSize(std::int32_t baseType)
{
    if (baseType == kBaseTypeBool)
        return 1;
    if (baseType == kBaseTypeInt || baseType == kBaseTypeFloat)
        return 4;
    return 0;
}
