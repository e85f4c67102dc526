// The property-name table and the shader blob:
// - PropertyNameToID of 256 names already interned, at 1, 2, 4 and 8 threads at once, beside a
//   std::map<std::string, int> of the same names under std::shared_mutex (anchor
//   `map-shared-mutex`);
// - DecompressShaderBlob of one 256 KiB LZ4 block of program text beside LZ4_decompress_safe of the
//   same block into a buffer made once (anchor `lz4`).
// Before anything is timed every name must map to one id on both sides, and the decoded block must
// equal the text. Registered with the other shader cases.

#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderBlob.h"

namespace
{
constexpr int kNameCount = 256;
constexpr std::size_t kBlobBytes = 256 * 1024;

void Fail(const char* what)
{
    std::fprintf(stderr, "ShadersBenchmarks: %s\n", what);
    std::abort();
}

struct NameSet
{
    std::vector<std::string> names;
    std::map<std::string, int> map;
    mutable std::shared_mutex lock;

    int Find(const char* name) const
    {
        std::shared_lock reader(lock);
        const auto found = map.find(name);
        return found != map.end() ? found->second : -1;
    }
};

const NameSet& Names()
{
    static const NameSet* set = []
    {
        InitPropertyNameTable();
        auto* made = new NameSet;
        const char* stems[] = {"_MainTex", "_Color", "_BumpMap", "_Glossiness", "_EmissionColor", "_DetailAlbedoMap",
                               "_Cutoff", "_OcclusionStrength"};
        for (int i = 0; i < kNameCount; ++i)
        {
            made->names.push_back(std::string(stems[i % 8]) + (i < 8 ? "" : std::to_string(i / 8)));
            const int id = PropertyNameToID(made->names.back().c_str());
            if (id < 0)
                Fail("a property name was not interned");
            made->map[made->names.back()] = id;
        }
        for (const std::string& name : made->names)
            if (PropertyNameToID(name.c_str()) != made->Find(name.c_str()))
                Fail("the property-name table and the map disagree");
        return made;
    }();
    return *set;
}

void PropertyNameLookup_engine(benchmark::State& state)
{
    const NameSet& set = Names();
    int i = state.thread_index() * 31;
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyNameToID(set.names[static_cast<std::size_t>(++i % kNameCount)].c_str()));
    state.SetItemsProcessed(state.iterations());
}

void PropertyNameLookup_mapSharedMutex(benchmark::State& state)
{
    const NameSet& set = Names();
    int i = state.thread_index() * 31;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.Find(set.names[static_cast<std::size_t>(++i % kNameCount)].c_str()));
    state.SetItemsProcessed(state.iterations());
}

// Program text as a compiled blob holds it: repeated lines with varying names and numbers.
std::vector<std::uint8_t> ProgramText()
{
    std::string text;
    for (int line = 0; text.size() < kBlobBytes; ++line)
        text += "uniform vec4 _Prop" + std::to_string(line % 97) + "; vec4 t" + std::to_string(line) +
                " = texture(_MainTex, uv * " + std::to_string(line % 13) + ".0) * _Color;\n";
    return std::vector<std::uint8_t>(text.begin(), text.begin() + kBlobBytes);
}

struct Blob
{
    std::vector<std::uint8_t> text = ProgramText();
    CompressedShaderBlob compressed;
};

const Blob& TheBlob()
{
    static const Blob* blob = []
    {
        auto* made = new Blob;
        std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(kBlobBytes))));
        const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(made->text.data()), packed.data(),
                                                    static_cast<int>(kBlobBytes), static_cast<int>(packed.size()));
        if (packedSize <= 0)
            Fail("LZ4 could not compress the program text");
        made->compressed.platforms.push_back(kShaderCompilerPlatformNone);
        made->compressed.offsets.push_back(0);
        made->compressed.compressedLengths.push_back(static_cast<std::uint32_t>(packedSize));
        made->compressed.decompressedLengths.push_back(static_cast<std::uint32_t>(kBlobBytes));
        for (int i = 0; i < packedSize; ++i)
            made->compressed.compressedBlob.push_back(static_cast<std::uint8_t>(packed[static_cast<std::size_t>(i)]));
        dynamic_array<std::uint8_t> out(kMemShader);
        const CompressedShaderBlob& c = made->compressed;
        DecompressShaderBlob(ShaderBlobArrays{c.platforms, c.offsets, c.compressedLengths, c.decompressedLengths,
                                              c.compressedBlob},
                             kGfxRendererNull, out);
        if (out.size() != kBlobBytes || std::memcmp(out.data(), made->text.data(), kBlobBytes) != 0)
            Fail("DecompressShaderBlob did not give the program text back");
        return made;
    }();
    return *blob;
}

void ShaderBlobDecode256KB_engine(benchmark::State& state)
{
    const CompressedShaderBlob& c = TheBlob().compressed;
    const ShaderBlobArrays arrays{c.platforms, c.offsets, c.compressedLengths, c.decompressedLengths, c.compressedBlob};
    dynamic_array<std::uint8_t> out(kMemShader);
    for (auto _ : state)
    {
        DecompressShaderBlob(arrays, kGfxRendererNull, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBlobBytes));
}

void ShaderBlobDecode256KB_lz4(benchmark::State& state)
{
    const CompressedShaderBlob& c = TheBlob().compressed;
    std::vector<char> out(kBlobBytes);
    for (auto _ : state)
    {
        const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(c.compressedBlob.data()), out.data(),
                                                static_cast<int>(c.compressedLengths[0]), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBlobBytes));
}

[[maybe_unused]] const bool s_Registered = []
{
    for (int threads : {1, 2, 4, 8})
    {
        benchmark::RegisterBenchmark("PropertyNameLookup/engine", PropertyNameLookup_engine)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("PropertyNameLookup/map-shared-mutex", PropertyNameLookup_mapSharedMutex)
            ->Threads(threads)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("ShaderBlobDecode256KB/engine", ShaderBlobDecode256KB_engine);
    benchmark::RegisterBenchmark("ShaderBlobDecode256KB/lz4", ShaderBlobDecode256KB_lz4);
    return true;
}();
} // namespace
