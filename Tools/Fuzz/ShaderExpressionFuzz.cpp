// The shader expression language's parser and evaluator on any text: a parse that refuses says
// why, a refused text evaluates to the empty value, and results over well-formed variables stay
// inside the language; values arrays too short for the table and variables of impossible types
// and counts are survived.

#include <string>

#include "Runtime/ShaderExpression/Tests/ExpressionMutation.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(expressiontest::ParseAndEvaluate(text));
    return 0;
}
