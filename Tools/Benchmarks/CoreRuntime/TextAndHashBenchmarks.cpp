// Hash, text formatting and LZ4 block compression cases, each beside outside libraries doing the
// same work in the same run: zlib's crc32 for CRC-32, xxHash's XXH3 for SpookyHash128 and
// CityHash64, snprintf and {fmt} for FormatString, liblz4's own entry point for LZ4Compressor.
// Before a case is first timed, the results that must agree are compared (CRC-32 with zlib's, the
// formatted texts with one another, the engine's LZ4 block decoded back to its input) and the run
// aborts with a message on stderr when they differ. Names are "<case>/<implementation>".

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <lz4.h>
#include <xxhash.h>
#include <zlib.h>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/LZ4Compressor.h"

namespace
{
constexpr size_t kLargestHashInput = 1 << 20;
constexpr size_t kCompressionInputSize = 1 << 20;
constexpr double kMinTimeSeconds = 0.05;

struct HashSize
{
    const char* suffix;
    size_t bytes;
};
constexpr HashSize kHashSizes[] = {{"64B", 64}, {"4KB", 4096}, {"1MB", kLargestHashInput}};

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "CoreRuntimeBenchmarks: %s; nothing more is timed\n", message.c_str());
    std::abort();
}

const std::vector<unsigned char>& RandomBytes()
{
    static const std::vector<unsigned char> bytes = []
    {
        std::vector<unsigned char> result(kLargestHashInput);
        std::mt19937 random(20240611u);
        for (unsigned char& byte : result)
            byte = static_cast<unsigned char>(random());
        return result;
    }();
    return bytes;
}

// Text shaped like logs and scene files: words, numbers with three decimals, identifiers in hex and
// indented key/value lines, so that matches of every length occur, as in real archive content.
const std::vector<char>& MixedText()
{
    static const std::vector<char> text = []
    {
        static const char* const kWords[] = {
            "the",      "object",     "moved",   "to",      "position", "camera",  "renders", "frame",
            "texture",  "loaded",     "from",    "asset",   "bundle",   "shader",  "compile", "variant",
            "mesh",     "vertices",   "normals", "light",   "shadow",   "cascade", "player",  "input",
            "animator", "transition", "state",   "physics", "collider", "contact", "script",  "update"};
        constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
        std::mt19937 random(7u);
        std::string result;
        result.reserve(kCompressionInputSize + 256);
        char line[256];
        while (result.size() < kCompressionInputSize)
        {
            const unsigned kind = random() % 4;
            int length = 0;
            if (kind == 0)
            {
                length =
                    std::snprintf(line, sizeof(line), "frame %u: %s %s %s (%.3f, %.3f, %.3f)\n",
                                  static_cast<unsigned>(random() % 100000), kWords[random() % kWordCount],
                                  kWords[random() % kWordCount], kWords[random() % kWordCount],
                                  (random() % 200000) / 1000.0 - 100.0, (random() % 200000) / 1000.0 - 100.0,
                                  (random() % 200000) / 1000.0 - 100.0);
            }
            else if (kind == 1)
            {
                length = std::snprintf(line, sizeof(line), "  guid: %08x%08x%08x%08x\n",
                                       static_cast<unsigned>(random()), static_cast<unsigned>(random()),
                                       static_cast<unsigned>(random()), static_cast<unsigned>(random()));
            }
            else if (kind == 2)
            {
                length = std::snprintf(line, sizeof(line), "  m_%s%s: %u\n", kWords[random() % kWordCount],
                                       kWords[random() % kWordCount], static_cast<unsigned>(random() % 1000));
            }
            else
            {
                const unsigned words = 4 + random() % 12;
                for (unsigned i = 0; i < words; ++i)
                {
                    result += kWords[random() % kWordCount];
                    result += i + 1 < words ? ' ' : '\n';
                }
            }
            result.append(line, static_cast<size_t>(length));
        }
        result.resize(kCompressionInputSize);
        return std::vector<char>(result.begin(), result.end());
    }();
    return text;
}

std::uint32_t EngineCRC32(const void* data, size_t length)
{
    return CRC32Finish(CRC32Feed(CRC32Begin(), data, length));
}

std::uint32_t ZlibCRC32(const void* data, size_t length)
{
    return static_cast<std::uint32_t>(crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

void CheckCRC32AgainstZlib()
{
    static const bool checked = []
    {
        const std::vector<unsigned char>& bytes = RandomBytes();
        // The timed lengths, and odd lengths from an odd start so that no word-at-a-time path is
        // left unchecked.
        for (const HashSize& size : kHashSizes)
            for (size_t offset : {size_t(0), size_t(1)})
            {
                const size_t length = size.bytes - offset - (offset != 0 ? 2 : 0);
                const std::uint32_t engine = EngineCRC32(bytes.data() + offset, length);
                const std::uint32_t zlib = ZlibCRC32(bytes.data() + offset, length);
                if (engine != zlib)
                    Fail(fmt::format("CRC-32 of {} bytes at offset {} is {:08x}, zlib gives {:08x}", length,
                                     offset, engine, zlib));
            }
        return true;
    }();
    (void)checked;
}

// Every timed pass hashes the same bytes; the outputs feed DoNotOptimize so no call is dropped.
void CRC32Engine(benchmark::State& state, size_t length)
{
    CheckCRC32AgainstZlib();
    const unsigned char* data = RandomBytes().data();
    for (auto _ : state)
    {
        std::uint32_t crc = EngineCRC32(data, length);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void CRC32Zlib(benchmark::State& state, size_t length)
{
    CheckCRC32AgainstZlib();
    const unsigned char* data = RandomBytes().data();
    for (auto _ : state)
    {
        std::uint32_t crc = ZlibCRC32(data, length);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void SpookyHash128Engine(benchmark::State& state, size_t length)
{
    const unsigned char* data = RandomBytes().data();
    for (auto _ : state)
    {
        std::uint64_t hash1 = 0;
        std::uint64_t hash2 = 0;
        SpookyHash128(data, length, &hash1, &hash2);
        benchmark::DoNotOptimize(hash1);
        benchmark::DoNotOptimize(hash2);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void XXH3128(benchmark::State& state, size_t length)
{
    const unsigned char* data = RandomBytes().data();
    for (auto _ : state)
    {
        XXH128_hash_t hash = XXH3_128bits(data, length);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void CityHash64Engine(benchmark::State& state, size_t length)
{
    const char* data = reinterpret_cast<const char*>(RandomBytes().data());
    for (auto _ : state)
    {
        std::uint64_t hash = CityHash64(data, length);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void XXH364(benchmark::State& state, size_t length)
{
    const unsigned char* data = RandomBytes().data();
    for (auto _ : state)
    {
        XXH64_hash_t hash = XXH3_64bits(data, length);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

// One log-like line per call; the arguments cycle through a small table so that no formatter sees
// the same values twice in a row.
struct FormatArguments
{
    const char* name;
    int count;
    double value;
};
constexpr FormatArguments kFormatArguments[] = {
    {"position", 12345, 3.14159265}, {"frame", -7, 0.0005},         {"texture", 1048576, -273.15},
    {"shader", 0, 1.0e6 / 7.0},      {"mesh", 2147483647, -0.0625}, {"camera", -2147483647, 42.4242},
    {"light", 64, 1.5e-3},           {"collider", 3, 98765.4321},   {"animator", 99, -1.0 / 3.0},
    {"script", -1, 2.71828182846},   {"bundle", 512, 123.4565},     {"player", 77777, -9999.9999},
    {"transition", 18, 0.1},         {"state", 2024, 6.02214076e2}, {"contact", -42, 1.0e-9},
    {"cascade", 4, 255.255}};
constexpr size_t kFormatArgumentCount = sizeof(kFormatArguments) / sizeof(kFormatArguments[0]);
static_assert((kFormatArgumentCount & (kFormatArgumentCount - 1)) == 0, "the index wraps with a mask");
constexpr size_t kFormatBufferSize = 128;

void CheckFormattersAgree()
{
    static const bool checked = []
    {
        for (const FormatArguments& arguments : kFormatArguments)
        {
            const core::string engine =
                FormatString("%s %d %.3f", arguments.name, arguments.count, arguments.value);
            char printed[kFormatBufferSize];
            std::snprintf(printed, sizeof(printed), "%s %d %.3f", arguments.name, arguments.count,
                          arguments.value);
            const std::string formatted =
                fmt::format("{} {} {:.3f}", arguments.name, arguments.count, arguments.value);
            if (std::strcmp(engine.c_str(), printed) != 0 || formatted != printed)
                Fail(fmt::format("formatted texts differ: FormatString \"{}\", snprintf \"{}\", fmt \"{}\"",
                                 engine.c_str(), printed, formatted));
        }
        return true;
    }();
    (void)checked;
}

void FormatStringEngine(benchmark::State& state)
{
    CheckFormattersAgree();
    size_t index = 0;
    for (auto _ : state)
    {
        const FormatArguments& arguments = kFormatArguments[index];
        index = (index + 1) & (kFormatArgumentCount - 1);
        core::string text = FormatString("%s %d %.3f", arguments.name, arguments.count, arguments.value);
        benchmark::DoNotOptimize(text);
    }
}

void FormatStringSnprintf(benchmark::State& state)
{
    CheckFormattersAgree();
    size_t index = 0;
    for (auto _ : state)
    {
        const FormatArguments& arguments = kFormatArguments[index];
        index = (index + 1) & (kFormatArgumentCount - 1);
        char buffer[kFormatBufferSize];
        std::snprintf(buffer, sizeof(buffer), "%s %d %.3f", arguments.name, arguments.count, arguments.value);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
}

void FormatStringFmt(benchmark::State& state)
{
    CheckFormattersAgree();
    size_t index = 0;
    for (auto _ : state)
    {
        const FormatArguments& arguments = kFormatArguments[index];
        index = (index + 1) & (kFormatArgumentCount - 1);
        char buffer[kFormatBufferSize];
        const auto result = fmt::format_to_n(buffer, sizeof(buffer) - 1, "{} {} {:.3f}", arguments.name,
                                             arguments.count, arguments.value);
        *result.out = '\0';
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
}

// Both sides get a destination of the worst-case size, so neither can fail for lack of room.
std::vector<char>& CompressionDestination()
{
    static std::vector<char> destination(static_cast<size_t>(LZ4_compressBound(kCompressionInputSize)));
    return destination;
}

void CheckEngineBlockDecodes()
{
    static const bool checked = []
    {
        const std::vector<char>& input = MixedText();
        std::vector<char>& destination = CompressionDestination();
        LZ4Compressor compressor;
        std::uint64_t compressedSize = destination.size();
        if (!compressor.CompressBlock(input.data(), input.size(), destination.data(), &compressedSize, 0))
            Fail("LZ4Compressor::CompressBlock refused the 1 MB text block");
        std::vector<char> decoded(input.size());
        const int decodedSize =
            LZ4_decompress_safe(destination.data(), decoded.data(), static_cast<int>(compressedSize),
                                static_cast<int>(decoded.size()));
        if (decodedSize != static_cast<int>(input.size()) ||
            std::memcmp(decoded.data(), input.data(), input.size()) != 0)
            Fail(fmt::format(
                "the engine's LZ4 block of {} bytes does not decode to its input (decoded {} bytes)",
                compressedSize, decodedSize));
        return true;
    }();
    (void)checked;
}

void LZ4CompressEngine(benchmark::State& state)
{
    CheckEngineBlockDecodes();
    const std::vector<char>& input = MixedText();
    std::vector<char>& destination = CompressionDestination();
    LZ4Compressor compressor;
    std::uint64_t compressedSize = 0;
    for (auto _ : state)
    {
        compressedSize = destination.size();
        const bool compressed =
            compressor.CompressBlock(input.data(), input.size(), destination.data(), &compressedSize, 0);
        benchmark::DoNotOptimize(compressed);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["ratio"] = static_cast<double>(compressedSize) / static_cast<double>(input.size());
}

void LZ4CompressDefault(benchmark::State& state)
{
    CheckEngineBlockDecodes();
    const std::vector<char>& input = MixedText();
    std::vector<char>& destination = CompressionDestination();
    int compressedSize = 0;
    for (auto _ : state)
    {
        compressedSize =
            LZ4_compress_default(input.data(), destination.data(), static_cast<int>(input.size()),
                                 static_cast<int>(destination.size()));
        benchmark::DoNotOptimize(compressedSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["ratio"] = static_cast<double>(compressedSize) / static_cast<double>(input.size());
}

void RegisterSized(const char* name, const char* implementation, void (*function)(benchmark::State&, size_t))
{
    for (const HashSize& size : kHashSizes)
    {
        const std::string fullName = std::string(name) + "_" + size.suffix + "/" + implementation;
        benchmark::RegisterBenchmark(fullName.c_str(), function, size.bytes)->MinTime(kMinTimeSeconds);
    }
}

// The sized cases are registered in a loop; the rest by name beside them.
const bool s_Registered = []
{
    RegisterSized("CRC32", "engine", CRC32Engine);
    RegisterSized("CRC32", "zlib", CRC32Zlib);
    RegisterSized("SpookyHash128", "engine", SpookyHash128Engine);
    RegisterSized("SpookyHash128", "xxh3_128", XXH3128);
    RegisterSized("CityHash64", "engine", CityHash64Engine);
    RegisterSized("CityHash64", "xxh3_64", XXH364);
    benchmark::RegisterBenchmark("FormatString/engine", FormatStringEngine)->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("FormatString/snprintf", FormatStringSnprintf)->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("FormatString/fmt", FormatStringFmt)->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("LZ4Compress1MB/engine", LZ4CompressEngine)->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("LZ4Compress1MB/lz4", LZ4CompressDefault)->MinTime(kMinTimeSeconds);
    return true;
}();
} // namespace
