#pragma once
// The twelve binary operators of the expression language, element by element on two values.
//
// The working type is the larger of the two base types (bool < int < float); AND and OR always work
// in bool. Comparisons give bool elements, arithmetic gives working-type elements. The result has
// as many elements as the longer operand (at most four, whatever a caller-filled count says); the
// shorter operand stands in with its last element. Both operands are always read in full: AND and
// OR do not short-circuit. Every combination of operand types has a defined result, nothing
// fails: arithmetic without a numeric working type gives a copy of the left operand, and int
// division defines its two traps (x / 0 is 0, -2147483648 / -1 is -2147483648). Int arithmetic
// wraps modulo 2^32; float arithmetic and comparisons are IEEE-754 single precision.
//
// Pure functions of their operands; any thread.

#include "Runtime/ShaderExpression/ExpressionValue.h"

using ExpressionBinaryOperation = ExpressionValue (*)(const ExpressionValue& left,
                                                      const ExpressionValue& right);

// The routine of the binary operator op (codes 0 to 7 and 10 to 13), chosen once so that a node
// calls it straight; for any other code, a routine that gives the empty value.
ExpressionBinaryOperation GetExpressionBinaryOperation(std::int32_t op);

// The result of the binary operator op (codes 0 to 7 and 10 to 13) on left and right; the empty
// value for any other code.
ExpressionValue ApplyBinaryOperator(std::int32_t op, const ExpressionValue& left,
                                    const ExpressionValue& right);
