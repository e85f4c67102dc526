// ShaderExpressionFuzz: feeds expression texts, or deterministic mutations of seed texts, to the
// shader expression language's parser and evaluator, and stops with a non-zero exit when a parse
// or an evaluation breaks the language's contract (a refusal without a message, a value outside
// the language, a refused text that evaluates). Crashes, memory errors and undefined behaviour
// are left to the sanitizers the program was built with.
//
//   ShaderExpressionFuzz FILE...                    parse and evaluate each file's text
//   ShaderExpressionFuzz --seed N [--rounds M] [FILE...]
//                                                   M mutations (default 10000) of the files, or
//                                                   of the built-in seed texts when none are given

#include <random>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ShaderExpression/Tests/ExpressionMutation.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Fuzz/FuzzDriver.h"

namespace
{
// One to four mutations per round.
void MutateSome(std::string& text, std::mt19937& random)
{
    const int mutations = 1 + static_cast<int>(random() % 4);
    for (int m = 0; m < mutations; ++m)
        expressiontest::MutateText(text, random);
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    const FuzzTarget<std::string> target = {"the parse and evaluation contract", &expressiontest::SeedTexts,
                                            &MutateSome, &expressiontest::ParseAndEvaluate};
    return RunFuzzDriver(argc, argv, target);
}
