#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/ShaderExpression/ExpressionGrammar.h"
#include "Runtime/ShaderExpression/ExpressionParseContext.h"
#include "Runtime/ShaderExpression/ExpressionScanner.h"

namespace
{
const char* TokenName(int token)
{
    switch (token)
    {
    case kTokenFLOAT:
        return "FLOAT";
    case kTokenBOOLEAN:
        return "BOOLEAN";
    case kTokenINTEGER:
        return "INTEGER";
    case kTokenIDENTIFIER:
        return "IDENTIFIER";
    case kTokenSWZ:
        return "SWZ";
    case kTokenCOMMA:
        return "COMMA";
    case kTokenSEMICOLON:
        return "SEMICOLON";
    case kTokenASSIGNMENT:
        return "ASSIGNMENT";
    case kTokenAND:
        return "AND";
    case kTokenOR:
        return "OR";
    case kTokenEQUALS:
        return "EQUALS";
    case kTokenNEQUALS:
        return "NEQUALS";
    case kTokenLT:
        return "LT";
    case kTokenLE:
        return "LE";
    case kTokenGT:
        return "GT";
    case kTokenGE:
        return "GE";
    case kTokenPLUS:
        return "PLUS";
    case kTokenMINUS:
        return "MINUS";
    case kTokenMUL:
        return "MUL";
    case kTokenDIV:
        return "DIV";
    case kTokenNOT:
        return "NOT";
    case kTokenLEFT:
        return "LEFT";
    case kTokenRIGHT:
        return "RIGHT";
    case kTokenRETURN:
        return "RETURN";
    case kTokenFLOAT_CAST:
        return "FLOAT_CAST";
    case kTokenINT_CAST:
        return "INT_CAST";
    case kTokenBOOL_CAST:
        return "BOOL_CAST";
    case kTokenFVEC2:
        return "FVEC2";
    case kTokenFVEC3:
        return "FVEC3";
    case kTokenFVEC4:
        return "FVEC4";
    case kTokenIVEC2:
        return "IVEC2";
    case kTokenIVEC3:
        return "IVEC3";
    case kTokenIVEC4:
        return "IVEC4";
    case kTokenBVEC2:
        return "BVEC2";
    case kTokenBVEC3:
        return "BVEC3";
    case kTokenBVEC4:
        return "BVEC4";
    case kTokenEXPRESSIONUNDEF:
        return "UNDEFINED";
    default:
        return "?";
    }
}

// Every token of text, with the values of literals, identifiers and swizzles: "INTEGER(7) SWZ(x)".
std::string Scan(const std::string& text, ExpressionParseContext* context = nullptr)
{
    ExpressionScanner scanner;
    StartExpressionScanner(scanner, text.data(), text.size(), context);
    std::string tokens;
    for (int guard = 0; guard < 1000; ++guard)
    {
        ExpressionSemanticValue value;
        const int token = Expressionlex(&value, &scanner);
        if (token == 0)
            break;
        if (!tokens.empty())
            tokens += ' ';
        tokens += TokenName(token);
        char printed[64];
        switch (token)
        {
        case kTokenFLOAT:
            std::snprintf(printed, sizeof(printed), "(%.9g)", value.floatValue);
            tokens += printed;
            break;
        case kTokenINTEGER:
            std::snprintf(printed, sizeof(printed), "(%d)", value.intValue);
            tokens += printed;
            break;
        case kTokenBOOLEAN:
            tokens += value.boolValue == 1 ? "(1)" : value.boolValue == 0 ? "(0)" : "(?)";
            break;
        case kTokenIDENTIFIER:
            tokens.append("(").append(value.text).append(")");
            break;
        case kTokenSWZ:
            tokens.append("(").append(value.letters).append(")");
            break;
        default:
            break;
        }
    }
    return tokens;
}

TEST(ExpressionScanner, CutsTextsIntoTokens)
{
    struct Case
    {
        std::string text;
        std::string tokens;
    };
    const Case cases[] = {
        // Numbers: digits on both sides of the point make a float, an "f" after it is eaten, there
        // is no exponent, and integers keep the low 32 bits of a saturated 64-bit reading.
        {"1.5f", "FLOAT(1.5)"},
        {"1.5ff", "FLOAT(1.5) IDENTIFIER(f)"},
        {"1.5e3", "FLOAT(1.5) IDENTIFIER(e3)"},
        {"1.", "INTEGER(1)"},
        {".5", "INTEGER(5)"},
        {"0.1", "FLOAT(0.100000001)"},
        {"1..5", "INTEGER(1) INTEGER(5)"},
        {"007", "INTEGER(7)"},
        {"4294967297", "INTEGER(1)"},
        {"2147483648", "INTEGER(-2147483648)"},
        {"99999999999999999999", "INTEGER(-1)"},
        {"-1", "MINUS INTEGER(1)"},
        {"123456789012345678901234567890.5", "FLOAT(1.23456789e+29)"},
        // Rounded twice, to double and then to float: just below halfway between the largest float
        // and the next power of two, the double is the halfway value, which rounds to infinity.
        {"340282350000000000000000000000000000000.0", "FLOAT(3.40282347e+38)"},
        {"340282356779733661637539395458142568447.0", "FLOAT(inf)"},
        {"1" + std::string(400, '0') + ".0", "FLOAT(inf)"},
        {"0." + std::string(400, '0') + "1", "FLOAT(0)"},
        // Swizzles: a dot and one to four of x, y, z, w, also right after an integer.
        {"1.x", "INTEGER(1) SWZ(x)"},
        {".xyzwx", "SWZ(xyzw) IDENTIFIER(x)"},
        {".rgba", "IDENTIFIER(rgba)"},
        {"v.wzyx.xx", "IDENTIFIER(v) SWZ(wzyx) SWZ(xx)"},
        // Operators: the longest match, the rule listed first on a tie.
        {"&&&", "AND AND"},
        {"||| &", "OR OR AND"},
        {"!==", "NEQUALS ASSIGNMENT"},
        {"a==b!=c", "IDENTIFIER(a) EQUALS IDENTIFIER(b) NEQUALS IDENTIFIER(c)"},
        {"<<=>>=", "LT LE GT GE"},
        {"+-*/;,", "PLUS MINUS MUL DIV SEMICOLON COMMA"},
        {"/*c*/", "DIV MUL IDENTIFIER(c) MUL DIV"},
        {"1 // two\n3", "INTEGER(1) INTEGER(3)"},
        // Words: keywords are whole words, "uvecN" is "ivecN", identifiers may start with underscores.
        {"true false truex", "BOOLEAN(1) BOOLEAN(0) IDENTIFIER(truex)"},
        {"vec2 vec3 vec4 vec2x float2", "FVEC2 FVEC3 FVEC4 IDENTIFIER(vec2x) IDENTIFIER(float2)"},
        {"ivec2 ivec3 ivec4", "IVEC2 IVEC3 IVEC4"},
        {"uvec2 uvec3 uvec4", "IVEC2 IVEC3 IVEC4"},
        {"bvec2 bvec3 bvec4", "BVEC2 BVEC3 BVEC4"},
        {"return returns", "RETURN IDENTIFIER(returns)"},
        {"float int bool", "IDENTIFIER(float) IDENTIFIER(int) IDENTIFIER(bool)"},
        {"_", ""},
        {"__x _1", "IDENTIFIER(__x) INTEGER(1)"},
        {"A_9z", "IDENTIFIER(A_9z)"},
        // Casts are written without blanks; anything else is a parenthesis.
        {"(float)(int)(bool)", "FLOAT_CAST INT_CAST BOOL_CAST"},
        {"(float )", "LEFT IDENTIFIER(float) RIGHT"},
        {"( int)", "LEFT IDENTIFIER(int) RIGHT"},
        // Characters that start no token are skipped.
        {"a\r\nb", "IDENTIFIER(a) IDENTIFIER(b)"},
        {"#%$@?~^\\'\"", ""},
        {"x\xc3\xa9y", "IDENTIFIER(x) IDENTIFIER(y)"},
        {"\t \n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << "text: " << c.text;
}

TEST(ExpressionScanner, StopsAtTheTextsSizeAndSkipsZeroBytes)
{
    const std::string text("1\0002", 3);
    EXPECT_EQ(Scan(text), "INTEGER(1) INTEGER(2)");
    // Only the bytes the size names are read: "12" cut after its first digit.
    ExpressionScanner scanner;
    StartExpressionScanner(scanner, "12", 1, nullptr);
    ExpressionSemanticValue value;
    EXPECT_EQ(Expressionlex(&value, &scanner), kTokenINTEGER);
    EXPECT_EQ(value.intValue, 1);
    EXPECT_EQ(Expressionlex(&value, &scanner), 0);
    // A comment that runs to the end of the text, and a dot or digits cut by the end.
    EXPECT_EQ(Scan("a //"), "IDENTIFIER(a)");
    EXPECT_EQ(Scan("2."), "INTEGER(2)");
    EXPECT_EQ(Scan("x."), "IDENTIFIER(x)");
}

TEST(ExpressionScanner, IdentifiersOf128CharactersOrMoreAreRefused)
{
    const std::string longest(127, 'a');
    EXPECT_EQ(Scan(longest), "IDENTIFIER(" + longest + ")");

    for (size_t length : {size_t(128), size_t(129), size_t(5000)})
    {
        ExpressionParseContext context(kMemUtility);
        core::string errors;
        context.errorText = &errors;
        const std::string text = "x + " + std::string(length, 'b') + " + y";
        EXPECT_EQ(Scan(text, &context), "IDENTIFIER(x) PLUS UNDEFINED PLUS IDENTIFIER(y)") << length;
        EXPECT_STREQ(errors.c_str(), "Identifier too long: at most 127 characters\n") << length;
    }
}
} // namespace
