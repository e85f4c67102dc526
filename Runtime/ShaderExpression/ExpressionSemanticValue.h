#pragma once
// The value a grammar symbol carries while the expression text is parsed. The scanner fills the
// literal, identifier and swizzle fields for its tokens; every other symbol carries a node, except
// the statement list, which carries the list.

#include <cstddef>
#include <cstdint>

class ExpressionEvaluableNode;
class ExpressionProgramNode;
class ExpressionStatementList;
class ExpressionSwizzle;

// Identifiers are kept with their ending zero byte, so the longest is one character shorter.
constexpr std::size_t kExpressionIdentifierStorage = 128;
constexpr std::size_t kExpressionMaxIdentifierLength = kExpressionIdentifierStorage - 1;

struct ExpressionSemanticValue
{
    union
    {
        float floatValue;
        std::int32_t intValue;
        std::uint8_t boolValue;
        char text[kExpressionIdentifierStorage];
        char letters[5]; // one to four swizzle letters and a zero byte
        ExpressionEvaluableNode* node;
        ExpressionSwizzle* swizzle;
        ExpressionStatementList* statements;
        ExpressionProgramNode* program;
    };
};
