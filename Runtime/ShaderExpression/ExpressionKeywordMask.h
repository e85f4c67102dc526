#pragma once
// What a GPU program does with its keyword expressions on every draw: fill the values of the
// variables from its shader properties, then evaluate each expression in position order against
// those values, expression k giving bit k of a 64-bit mask. The positions, slots, types and
// component counts come from the program's data, so each is checked here before it is used.

#include <cstddef>
#include <cstdint>

#include "Runtime/ShaderExpression/ExpressionValue.h"

class ExpressionEvaluator;

// Sets the value of slot to baseType with componentCount elements: componentCount times four bytes
// copied as they are from components (a shader property's storage). False, with the value left as
// it was, unless slot is a position of values, baseType names an element type and componentCount
// is 1 to 4.
bool SetExpressionInputValue(ExpressionValueArray& values, std::int64_t slot, std::int32_t baseType,
                             std::uint64_t componentCount, const void* components);

// A result's truth: its first element read as bool (the empty value is false).
bool IsExpressionResultTrue(const ExpressionValue& result);

// Evaluates expressions[0 .. count) in order against values and returns the mask of the true
// ones, bit k for expression k. A null entry is false, as is an expression whose Parse failed;
// positions from 64 on have no bit, are not evaluated, and are reported (once, as this runs on every draw).
std::uint64_t EvaluateExpressionMask(ExpressionEvaluator* const* expressions, std::size_t count,
                                     ExpressionValueArray& values);
