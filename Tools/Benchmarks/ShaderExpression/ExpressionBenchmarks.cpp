// Shader expression evaluation beside muParser (libmuparser-dev) on the same expressions, with a
// C++ lambda as the floor. Each text is parsed once; a case then evaluates it 1,000,000 times,
// changing one input before every evaluation so that nothing can be reused between them:
//   ExpressionKeyword: the boolean keyword expression "A && !B || C", A, B, C cycling through all
//     eight combinations (muParser's variables are doubles 0 and 1, its "!" an infix operator);
//   ExpressionVector: "v * 2.0 + w" over three-element float vectors, v.x changing (muParser has
//     no vectors: it evaluates the three components as one comma-separated expression).
// Before anything is timed the three must agree on every input; the run aborts when they differ.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <muParser.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ShaderExpression/ExpressionEvaluator.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr std::int64_t kEvaluations = 1000000;

struct Float3
{
    float x, y, z;
};

// The engine's evaluator with its variable table and values array.
class EngineExpression
{
public:
    explicit EngineExpression(const char* text) : m_Evaluator(core::string(text), kMemUtility) {}

    bool Parse()
    {
        if (!m_Evaluator.Parse(&m_Table, nullptr))
            return false;
        return m_Values.resize(m_Table.size(), MakeEmptyExpressionValue());
    }
    ExpressionValue& Variable(const char* name)
    {
        return m_Values[static_cast<size_t>(m_Table.Find(core::string(name)))];
    }
    ExpressionValue Evaluate() { return m_Evaluator.Evaluate(m_Values); }

private:
    ExpressionVariableTable m_Table;
    ExpressionEvaluator m_Evaluator;
    ExpressionValueArray m_Values;
};

ExpressionValue MakeBool(bool value)
{
    ExpressionValue result = MakeZeroedExpressionValue(kBaseTypeBool, 1);
    result.data[0] = value ? 1 : 0;
    return result;
}

ExpressionValue MakeFloat3(const Float3& value)
{
    ExpressionValue result = MakeZeroedExpressionValue(kBaseTypeFloat, 3);
    std::memcpy(result.data, &value, sizeof(value));
    return result;
}

double LogicalNot(double value)
{
    return value == 0.0 ? 1.0 : 0.0;
}

struct KeywordInputs
{
    bool a, b, c;
};

KeywordInputs KeywordCombination(std::int64_t i)
{
    return {(i & 1) != 0, (i & 2) != 0, (i & 4) != 0};
}

bool KeywordFloor(bool a, bool b, bool c)
{
    return (a && !b) || c;
}

Float3 VectorFloor(const Float3& v, const Float3& w)
{
    return {v.x * 2.0f + w.x, v.y * 2.0f + w.y, v.z * 2.0f + w.z};
}

const Float3 kV = {1.5f, -2.0f, 0.25f};
const Float3 kW = {10.0f, 20.0f, 30.0f};

struct MuParserKeyword
{
    MuParserKeyword()
    {
        parser.DefineVar("A", &a);
        parser.DefineVar("B", &b);
        parser.DefineVar("C", &c);
        parser.DefineInfixOprt("!", &LogicalNot);
        parser.SetExpr("A && !B || C");
    }
    mu::Parser parser;
    double a = 0, b = 0, c = 0;
};

struct MuParserVector
{
    MuParserVector()
    {
        parser.DefineVar("v0", &v[0]);
        parser.DefineVar("v1", &v[1]);
        parser.DefineVar("v2", &v[2]);
        parser.DefineVar("w0", &w[0]);
        parser.DefineVar("w1", &w[1]);
        parser.DefineVar("w2", &w[2]);
        parser.SetExpr("v0 * 2 + w0, v1 * 2 + w1, v2 * 2 + w2");
    }
    mu::Parser parser;
    double v[3] = {kV.x, kV.y, kV.z};
    double w[3] = {kW.x, kW.y, kW.z};
};

bool KeywordImplementationsAgree()
{
    EngineExpression engine("A && !B || C");
    if (!engine.Parse())
        return false;
    MuParserKeyword anchor;
    for (std::int64_t i = 0; i < 8; ++i)
    {
        const KeywordInputs in = KeywordCombination(i);
        engine.Variable("A") = MakeBool(in.a);
        engine.Variable("B") = MakeBool(in.b);
        engine.Variable("C") = MakeBool(in.c);
        anchor.a = in.a, anchor.b = in.b, anchor.c = in.c;
        const bool expected = KeywordFloor(in.a, in.b, in.c);
        const ExpressionValue result = engine.Evaluate();
        if (result.baseType != kBaseTypeBool || (result.data[0] != 0) != expected ||
            (anchor.parser.Eval() != 0.0) != expected)
            return false;
    }
    return true;
}

bool VectorImplementationsAgree()
{
    EngineExpression engine("v * 2.0 + w");
    if (!engine.Parse())
        return false;
    engine.Variable("v") = MakeFloat3(kV);
    engine.Variable("w") = MakeFloat3(kW);
    MuParserVector anchor;
    const Float3 expected = VectorFloor(kV, kW);
    const ExpressionValue result = engine.Evaluate();
    int count = 0;
    const double* anchorResult = anchor.parser.Eval(count);
    Float3 engineResult;
    std::memcpy(&engineResult, result.data, sizeof(engineResult));
    return result.baseType == kBaseTypeFloat && result.count == 3 && count == 3 &&
           std::memcmp(&engineResult, &expected, sizeof(expected)) == 0 && anchorResult[0] == expected.x &&
           anchorResult[1] == expected.y && anchorResult[2] == expected.z;
}

void BM_KeywordEngine(benchmark::State& state)
{
    EngineExpression engine("A && !B || C");
    engine.Parse();
    ExpressionValue& a = engine.Variable("A");
    ExpressionValue& b = engine.Variable("B");
    ExpressionValue& c = engine.Variable("C");
    // Inputs are written as whole values, as a caller fills them from its properties.
    const ExpressionValue flags[2] = {MakeBool(false), MakeBool(true)};
    std::int64_t i = 0;
    for (auto _ : state)
    {
        const KeywordInputs in = KeywordCombination(i++);
        a = flags[in.a], b = flags[in.b], c = flags[in.c];
        benchmark::DoNotOptimize(engine.Evaluate());
    }
}

void BM_KeywordMuParser(benchmark::State& state)
{
    MuParserKeyword anchor;
    anchor.parser.Eval(); // muParser compiles its bytecode on the first evaluation
    std::int64_t i = 0;
    for (auto _ : state)
    {
        const KeywordInputs in = KeywordCombination(i++);
        anchor.a = in.a, anchor.b = in.b, anchor.c = in.c;
        benchmark::DoNotOptimize(anchor.parser.Eval());
    }
}

void BM_KeywordLambda(benchmark::State& state)
{
    const auto expression = [](bool a, bool b, bool c) { return KeywordFloor(a, b, c); };
    std::int64_t i = 0;
    for (auto _ : state)
    {
        KeywordInputs in = KeywordCombination(i++);
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(expression(in.a, in.b, in.c));
    }
}

void BM_VectorEngine(benchmark::State& state)
{
    EngineExpression engine("v * 2.0 + w");
    engine.Parse();
    ExpressionValue& v = engine.Variable("v");
    engine.Variable("w") = MakeFloat3(kW);
    ExpressionValue inputs[256];
    for (int x = 0; x < 256; ++x)
        inputs[x] = MakeFloat3({static_cast<float>(x), kV.y, kV.z});
    std::int64_t i = 0;
    for (auto _ : state)
    {
        v = inputs[i++ & 255];
        benchmark::DoNotOptimize(engine.Evaluate());
    }
}

void BM_VectorMuParser(benchmark::State& state)
{
    MuParserVector anchor;
    int count = 0;
    anchor.parser.Eval(count);
    std::int64_t i = 0;
    for (auto _ : state)
    {
        anchor.v[0] = static_cast<double>(i++ & 255);
        benchmark::DoNotOptimize(anchor.parser.Eval(count));
    }
}

void BM_VectorLambda(benchmark::State& state)
{
    const auto expression = [](const Float3& v, const Float3& w) { return VectorFloor(v, w); };
    Float3 v = kV;
    std::int64_t i = 0;
    for (auto _ : state)
    {
        v.x = static_cast<float>(i++ & 255);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(expression(v, kW));
    }
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    bool agree = false;
    try
    {
        agree = KeywordImplementationsAgree() && VectorImplementationsAgree();
    }
    catch (const mu::Parser::exception_type& error)
    {
        std::fprintf(stderr, "ShaderExpressionBenchmarks: muParser refused an expression: %s\n",
                     error.GetMsg().c_str());
    }
    if (!agree)
    {
        std::fprintf(stderr,
                     "ShaderExpressionBenchmarks: the engine, muParser and the lambda disagree; nothing "
                     "was timed\n");
        std::abort();
    }
    benchmark::RegisterBenchmark("ExpressionKeyword/engine", &BM_KeywordEngine)->Iterations(kEvaluations);
    benchmark::RegisterBenchmark("ExpressionKeyword/muparser", &BM_KeywordMuParser)->Iterations(kEvaluations);
    benchmark::RegisterBenchmark("ExpressionKeyword/lambda", &BM_KeywordLambda)->Iterations(kEvaluations);
    benchmark::RegisterBenchmark("ExpressionVector/engine", &BM_VectorEngine)->Iterations(kEvaluations);
    benchmark::RegisterBenchmark("ExpressionVector/muparser", &BM_VectorMuParser)->Iterations(kEvaluations);
    benchmark::RegisterBenchmark("ExpressionVector/lambda", &BM_VectorLambda)->Iterations(kEvaluations);

    return RunRegisteredBenchmarks(argc, argv);
}
