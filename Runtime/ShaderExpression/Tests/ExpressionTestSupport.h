#pragma once
// Test helpers: values built element by element, a printable form of a value for failure messages,
// a byte-exact comparison, and a text parsed straight through the parser (keeping its context, so
// that trees with type errors can still be evaluated and their recorded types read).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>

#include "Runtime/ShaderExpression/ExpressionConversions.h"
#include "Runtime/ShaderExpression/ExpressionGrammar.h"
#include "Runtime/ShaderExpression/ExpressionNodes.h"
#include "Runtime/ShaderExpression/ExpressionParseContext.h"
#include "Runtime/ShaderExpression/ExpressionScanner.h"
#include "Runtime/ShaderExpression/ExpressionValue.h"
#include "Runtime/ShaderExpression/ExpressionVariableTable.h"

namespace expressiontest
{
template <class Element>
ExpressionValue MakeValue(std::int32_t baseType, std::initializer_list<Element> elements)
{
    ExpressionValue value = MakeZeroedExpressionValue(baseType, elements.size());
    std::uint64_t i = 0;
    for (Element element : elements)
        WriteExpressionElement(value, i++, element);
    return value;
}

inline ExpressionValue Bools(std::initializer_list<std::uint8_t> elements)
{
    return MakeValue<std::uint8_t>(kBaseTypeBool, elements);
}

inline ExpressionValue Ints(std::initializer_list<std::int32_t> elements)
{
    return MakeValue<std::int32_t>(kBaseTypeInt, elements);
}

inline ExpressionValue Floats(std::initializer_list<float> elements)
{
    return MakeValue<float>(kBaseTypeFloat, elements);
}

inline std::string Describe(const ExpressionValue& value)
{
    std::ostringstream text;
    const char* names[] = {"none", "bool", "int", "float"};
    if (value.baseType >= 0 && value.baseType <= 3)
        text << names[value.baseType];
    else
        text << "type " << value.baseType;
    text << "[" << value.count << "] (";
    const std::uint64_t shown = ClampExpressionCount(value.count);
    for (std::uint64_t i = 0; i < shown; ++i)
    {
        if (i != 0)
            text << ", ";
        if (value.baseType == kBaseTypeBool)
            text << int(ReadExpressionElement<std::uint8_t>(value, i));
        else if (value.baseType == kBaseTypeInt)
            text << ReadExpressionElement<std::int32_t>(value, i);
        else if (value.baseType == kBaseTypeFloat)
            text << ReadExpressionElement<float>(value, i);
    }
    text << ") bytes";
    for (std::uint8_t byte : value.data)
        text << " " << std::hex << int(byte) << std::dec;
    return text.str();
}

// Type, count and all sixteen storage bytes equal (so NaN payloads and the zero bytes past the last
// element are compared too).
inline ::testing::AssertionResult SameValue(const ExpressionValue& actual, const ExpressionValue& expected)
{
    if (actual.baseType == expected.baseType && actual.count == expected.count &&
        std::memcmp(actual.data, expected.data, sizeof(actual.data)) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected);
}

// A text run through the parser with a context of its own.
struct ParsedText
{
    explicit ParsedText(const std::string& text, ExpressionVariableTable* table = nullptr)
        : context(kMemUtility), variables(table != nullptr ? table : &ownTable)
    {
        context.variables = variables;
        context.errorText = &errors;
        ExpressionScanner scanner;
        StartExpressionScanner(scanner, text.data(), text.size(), &context);
        result = Expressionparse(&scanner, &context);
    }

    ExpressionValue Evaluate(ExpressionValueArray& values) { return context.root->Evaluate(values); }
    std::string Errors() const { return std::string(errors.c_str(), errors.size()); }

    ExpressionVariableTable ownTable;
    core::string errors;
    ExpressionParseContext context;
    ExpressionVariableTable* variables;
    int result = -1;
};
} // namespace expressiontest
