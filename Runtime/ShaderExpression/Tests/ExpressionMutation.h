#pragma once
// Test and fuzz helper: seed texts of the expression language, one deterministic mutation step,
// and the contract a parse and its evaluations keep on any text, shared by the in-test mutation
// loop and the standalone fuzz driver.

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/ShaderExpression/ExpressionEvaluator.h"

namespace expressiontest
{
inline std::vector<std::string> SeedTexts()
{
    return {
        "A && !B || C",
        "x = x + 1; x",
        "a = 1.0; a > 0.5",
        "v = vec3(1.0, 2.0, 3.0); v.zx = vec2(7.0, 8.0); v.y * 2.0",
        "ivec4(1, 2, 3, 4) / ivec2(0, -1) == uvec4(0)",
        "bvec2(true, false).yx && !bvec2(p, q)",
        "(int)(c.w) + (float)-2.5 - (bool)0.0 // comment\n;;7",
        "m = -2147483648 / -1; n = 2147483647 + 1; m == n",
        "((int)v).x != (int)(v.x) || 1.5f < 1.5ff",
        "a = b = vec4(0.0 / 0.0); a.w = 1.0; a.xyzw",
        "(int)v.x",
        "f >= 0.25 && f <= 0.75 | g < 3 & h > 4",
    };
}

// One deterministic mutation: a byte replaced, a piece of the language inserted, a range cut or
// repeated (which nests deeply), or the text cut short. Texts stay below 64 KiB.
inline void MutateText(std::string& text, std::mt19937& random)
{
    static const char* const kPieces[] = {
        "(",  ")", "vec4(", "bvec2(",     "ivec3(", ".xyzw", ".x",     "(int)", "(float)", "(bool)", "&&",
        "||", "!", "-",     "+",          "*",      "/",     "==",     "!=",    "<=",      ">=",     ";",
        "=",  ",", "1.5",   "2147483648", "true",   "x",     "return", "\r",    "#"};
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 6)
    {
    case 0:
        if (!text.empty())
            text[at % text.size()] = static_cast<char>(random());
        break;
    case 1:
        text.insert(at, kPieces[random() % std::size(kPieces)]);
        break;
    case 2:
        text.erase(at, random() % 8);
        break;
    case 3:
    {
        const std::string piece = text.substr(at, 1 + random() % 12);
        const size_t times = 1 + random() % 64;
        for (size_t i = 0; i < times && text.size() < 65536; ++i)
            text.insert(at, piece);
        break;
    }
    case 4:
        text.resize(at);
        break;
    default:
        text.insert(at, std::string(1 + random() % 200, static_cast<char>('a' + random() % 26)));
        break;
    }
    if (text.size() > 65536)
        text.resize(65536);
}

inline bool IsWellFormedResult(const ExpressionValue& value)
{
    return value.baseType >= kBaseTypeNone && value.baseType <= kBaseTypeFloat && value.count <= 4;
}

// Parses text with a table of its own and evaluates it against several values arrays; false when
// the outcome breaks the contract: a refusal without a message, a message line without its end, a
// refused text evaluating to anything but the empty value, a result type or value outside the
// language over well-formed variables. Values arrays too short for the table, and variables of
// impossible types and counts, must merely be survived.
inline bool ParseAndEvaluate(const std::string& text)
{
    ExpressionVariableTable table;
    core::string errors;
    ExpressionEvaluator evaluator(core::string(text.data(), text.size()), kMemUtility);
    const bool parsed = evaluator.Parse(&table, &errors);
    if (!parsed && errors.empty())
        return false;
    if (!errors.empty() && errors.c_str()[errors.size() - 1] != '\n')
        return false;
    const ExpressionBaseType type = evaluator.GetResultType();
    if (type < kBaseTypeNone || type > kBaseTypeFloat || (!parsed && type != kBaseTypeNone))
        return false;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ExpressionValue fills[4] = {
        MakeZeroedExpressionValue(kBaseTypeInt, 1), MakeZeroedExpressionValue(kBaseTypeFloat, 4),
        MakeZeroedExpressionValue(kBaseTypeBool, 3), MakeZeroedExpressionValue(kBaseTypeInt, 4)};
    const float floats[4] = {1.5f, -2.0f, nan, -0.0f};
    const std::int32_t ints[4] = {INT32_MIN, -1, 0, 7};
    for (int i = 0; i < 4; ++i)
    {
        WriteExpressionElement(fills[1], i, floats[i]);
        WriteExpressionElement(fills[3], i, ints[i]);
    }
    WriteExpressionElement<ExpressionBoolElement>(fills[2], 0, 1);
    for (const ExpressionValue& fill : fills)
    {
        ExpressionValueArray values(table.size(), fill);
        for (int call = 0; call < 2; ++call)
        {
            const ExpressionValue result = evaluator.Evaluate(values);
            if (!IsWellFormedResult(result) ||
                (!parsed && (result.baseType != kBaseTypeNone || result.count != 0)))
                return false;
        }
    }

    ExpressionValueArray none;
    evaluator.Evaluate(none);
    ExpressionValue impossible = MakeZeroedExpressionValue(9, 1000);
    ExpressionValueArray odd(table.size(), impossible);
    evaluator.Evaluate(odd);
    impossible.baseType = -5;
    impossible.count = ~std::uint64_t(0);
    ExpressionValueArray odder(table.size(), impossible);
    evaluator.Evaluate(odder);
    return true;
}
} // namespace expressiontest
