// The parameter blob a draw packs: GpuProgramParameters::PackParameters of a program with 48 values
// (16 floats, 24 four-component vectors, 8 matrices), every one found in the local property sheet,
// into a blob whose storage is kept between draws, beside memcpy of the same number of bytes into
// a buffer made once (anchor `memcpy`: the floor of writing the blob). Registered when the process
// starts; the executable's main runs it with the other device benchmarks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"

namespace
{
constexpr int kFloats = 16;
constexpr int kVectors = 24;
constexpr int kMatrices = 8;

// A property sheet in the view's layout, filled group by group.
class BenchSheet
{
public:
    void Add(ShaderPropertyGroup group, int name, const void* values, int elementBytes)
    {
        m_Names.push_back(name);
        m_Descriptors.push_back(static_cast<std::uint32_t>(m_Data.size()) | (1u << 20));
        const auto* bytes = static_cast<const std::uint8_t*>(values);
        m_Data.insert(m_Data.end(), bytes, bytes + elementBytes);
        for (int g = group + 1; g <= kPropertyGroupCount; ++g)
            m_Bounds[g] = static_cast<std::int32_t>(m_Names.size());
    }
    ShaderPropertySheetView View() const
    {
        return ShaderPropertySheetView{m_Bounds, m_Names.data(), m_Descriptors.data(), m_Data.data()};
    }

private:
    std::int32_t m_Bounds[kPropertyGroupCount + 1] = {};
    std::vector<std::int32_t> m_Names;
    std::vector<std::uint32_t> m_Descriptors;
    std::vector<std::uint8_t> m_Data;
};

struct PackSetup
{
    GpuProgramParameters parameters;
    BenchSheet local;
    BenchSheet global;
    BuiltinShaderParamValues builtins;
    std::size_t blobBytes = 0;
};

std::string NameOf(const char* stem, int i)
{
    return std::string(stem) + std::to_string(i);
}

PackSetup& Packing()
{
    static PackSetup* setup = []
    {
        InitBuiltinShaderParamNames();
        SetShaderPropertyNameInterner(&InternTestName);
        auto* made = new PackSetup;
        int index = 0;
        for (int i = 0; i < kFloats; ++i)
        {
            const float value = static_cast<float>(i);
            made->parameters.AddValueParam(NameOf("_Float", i).c_str(), index++, 0, kShaderParamFloat, 1, -1, nullptr);
            made->local.Add(kPropertyGroupFloat, InternTestName(NameOf("_Float", i).c_str()), &value, 4);
        }
        for (int i = 0; i < kVectors; ++i)
        {
            const float value[4] = {static_cast<float>(i), 1.0f, 2.0f, 3.0f};
            made->parameters.AddValueParam(NameOf("_Vector", i).c_str(), index++, 0, kShaderParamFloat, 4, -1,
                                           nullptr);
            made->local.Add(kPropertyGroupVector, InternTestName(NameOf("_Vector", i).c_str()), value, 16);
        }
        for (int i = 0; i < kMatrices; ++i)
        {
            float value[16] = {};
            for (int d = 0; d < 4; ++d)
                value[d * 5] = static_cast<float>(i + 1);
            made->parameters.AddMatrixParam(NameOf("_Matrix", i).c_str(), index++, 0, kShaderParamFloat, 4, 4, -1,
                                            nullptr);
            made->local.Add(kPropertyGroupMatrix, InternTestName(NameOf("_Matrix", i).c_str()), value, 64);
        }
        if (!made->parameters.FinishSetup())
        {
            std::fprintf(stderr, "GfxDeviceBenchmarks: the packing benchmark's parameters were refused\n");
            std::abort();
        }
        dynamic_array<std::uint8_t> blob(kMemGfxDevice);
        made->parameters.PackParameters(made->local.View(), made->global.View(), made->builtins, blob, 0, nullptr,
                                        nullptr);
        // Every value's bytes must be in the blob: 4 per float, 16 per vector, 64 per matrix.
        made->blobBytes = blob.size();
        if (made->blobBytes < static_cast<std::size_t>(kFloats * 4 + kVectors * 16 + kMatrices * 64))
        {
            std::fprintf(stderr, "GfxDeviceBenchmarks: the packed blob (%zu bytes) is missing values\n", blob.size());
            std::abort();
        }
        return made;
    }();
    return *setup;
}

void PackParameters48_engine(benchmark::State& state)
{
    PackSetup& setup = Packing();
    dynamic_array<std::uint8_t> blob(kMemGfxDevice);
    blob.reserve(setup.blobBytes);
    for (auto _ : state)
    {
        blob.resize(0);
        setup.parameters.PackParameters(setup.local.View(), setup.global.View(), setup.builtins, blob, 0, nullptr,
                                        nullptr);
        benchmark::DoNotOptimize(blob.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(setup.blobBytes));
}

void PackParameters48_memcpy(benchmark::State& state)
{
    const PackSetup& setup = Packing();
    const std::vector<std::uint8_t> source(setup.blobBytes, 7);
    std::vector<std::uint8_t> destination(setup.blobBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(setup.blobBytes));
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("PackParameters48/engine", PackParameters48_engine);
    benchmark::RegisterBenchmark("PackParameters48/memcpy", PackParameters48_memcpy);
    return true;
}();
} // namespace
