// Variant selection at draw time: a cached Program::GetSubProgram answer and the render-state key,
// each beside its outside peer in the same run (anchor "xxh32-map"): bare XXH32 over the same 32
// bytes plus a std::unordered_map probe (the cache hit's work), and XXH32 over the key's words plus
// one probe per listed name (the state key's lookups). FindBestVariant over 256 candidates has no
// peer and is timed alone.

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"

namespace
{
constexpr int kVariants = 256;
constexpr std::uint32_t kSeed = 0x8F37154Bu;

ShaderKeywordSet VariantKeywords(int i)
{
    ShaderKeywordSet set;
    for (int bit = 0; bit < 8; ++bit)
        if ((i >> bit) & 1)
            set.Enable(40 + bit);
    return set;
}

struct DeviceScope
{
    DeviceScope()
    {
        InitPropertyNameTable();
        SetGfxDevice(&device);
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
    }
    ~DeviceScope()
    {
        SetShaderSubProgramDestroy(nullptr);
        SetGfxDevice(nullptr);
    }
    NullGfxDevice device;
};

void BM_GetSubProgramHit(benchmark::State& state)
{
    DeviceScope scope;
    Program* program = Program::Create(kMemShader, kVariants, 1);
    dynamic_array<std::uint8_t> code(kMemShader);
    code.push_back('x');
    for (int i = 0; i < kVariants; ++i)
        program->AddSubProgram(MOXEL_NEW(ShaderSubProgram, kMemShader, "Bench", 6, code, VariantKeywords(i)));
    const ShaderKeywordSet request = VariantKeywords(0x5A);
    int status = 0;
    program->GetSubProgram(request, nullptr, &status);
    for (auto _ : state)
        benchmark::DoNotOptimize(program->GetSubProgram(request, nullptr, &status));
    program->Release();
}
BENCHMARK(BM_GetSubProgramHit)->Name("GetSubProgramHit/engine");

void BM_PeerXXH32MapProbe(benchmark::State& state)
{
    std::unordered_map<std::uint32_t, const void*> map;
    for (int i = 0; i < kVariants; ++i)
    {
        const ShaderKeywordSet keys = VariantKeywords(i);
        map[XXH32(keys.words, sizeof(keys.words), kSeed)] = &map;
    }
    const ShaderKeywordSet request = VariantKeywords(0x5A);
    for (auto _ : state)
    {
        std::uint8_t bytes[32];
        std::memcpy(bytes, request.words, sizeof(bytes));
        benchmark::DoNotOptimize(map.find(XXH32(bytes, sizeof(bytes), kSeed)));
    }
}
BENCHMARK(BM_PeerXXH32MapProbe)->Name("GetSubProgramHit/xxh32-map");

void BM_FindBestVariant256(benchmark::State& state)
{
    dynamic_array<ShaderKeywordSet> candidates(kMemTempAlloc);
    for (int i = 0; i < kVariants; ++i)
        candidates.push_back(VariantKeywords(i));
    dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
    const ShaderKeywordSet request = VariantKeywords(0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindBestVariant(request, candidates, &failed));
}
BENCHMARK(BM_FindBestVariant256)->Name("FindBestVariant256/engine");

constexpr int kKeyNames = 8;

void BM_ComputeStateKey(benchmark::State& state)
{
    DeviceScope scope;
    ShaderPropertyStore local(kMemShader);
    dynamic_array<int> names(kMemTempAlloc);
    for (int i = 0; i < kKeyNames; ++i)
    {
        const int id = PropertyNameToID(("_BenchState" + std::to_string(i)).c_str());
        names.push_back(id);
        local.SetFloat(id, 0, static_cast<float>(i));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeStateKey(names, &local, nullptr));
}
BENCHMARK(BM_ComputeStateKey)->Name("ComputeStateKey/engine");

void BM_PeerXXH32ProbedWords(benchmark::State& state)
{
    std::unordered_map<int, float> values;
    std::vector<int> names;
    for (int i = 0; i < kKeyNames; ++i)
    {
        names.push_back(1000 + i);
        values[1000 + i] = static_cast<float>(i);
    }
    for (auto _ : state)
    {
        std::uint32_t words[kKeyNames];
        for (int i = 0; i < kKeyNames; ++i)
        {
            const float value = values.find(names[static_cast<size_t>(i)])->second;
            std::memcpy(&words[i], &value, sizeof(float));
        }
        benchmark::DoNotOptimize(XXH32(words, sizeof(words), kSeed));
    }
}
BENCHMARK(BM_PeerXXH32ProbedWords)->Name("ComputeStateKey/xxh32-map");
} // namespace

BENCHMARK_MAIN();
