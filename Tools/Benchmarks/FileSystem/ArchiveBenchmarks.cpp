// Archive reader benchmarks. Each case reads the whole uncompressed stream of an archive held in
// memory through ArchiveStorageReader::Read, and its anchor decodes the same stored blocks with the
// codec library alone into the same destination:
//   LZ4Chunks:      64 LZ4 blocks of 128 KiB read in 128 KiB pieces / LZ4_decompress_safe per block
//   LZMAChunks:     16 LZMA blocks of 256 KiB read in 256 KiB pieces / liblzma's raw LZMA1 decoder
//   LZMAStreamed:   one streamed LZMA block of 4 MiB read in 64 KiB pieces / the raw decoder run
//                   over the whole stream in 64 KiB output steps
//   LZ4ChunksConcurrent8MiB/<N>: N threads read the LZ4 archive at once through the one reader
//                   (and its shared block cache), each the whole stream into a buffer of its own /
//                   N threads each decoding every block with LZ4_decompress_safe
// The archive's bytes sit in a memory file, so the engine side also pays for copying the
// compressed bytes out of it; both sides are checked to produce the same bytes before timing.
// The concurrent threads are made once per case and started together for each timed pass.

#include <benchmark/benchmark.h>

#include <lz4.h>
#include <lzma.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"
#include "Tools/Benchmarks/Common/RoundCrew.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
// Text-like bytes: compressible, but not trivially.
std::string MakePayload(size_t size, std::uint32_t seed)
{
    static const char* const kWords[] = {"archive ", "block ", "stream ", "window ", "reader ", "cache ",
                                         "decode ",  "node ",  "player ", "engine ", "moxel ",  "data "};
    std::string bytes;
    bytes.reserve(size + 16);
    std::uint32_t state = seed * 2654435761u + 1;
    while (bytes.size() < size)
    {
        state = state * 1103515245u + 12345u;
        if ((state >> 28) == 0)
            bytes.push_back(static_cast<char>(state >> 8));
        else
            bytes += kWords[(state >> 16) % 12];
    }
    bytes.resize(size);
    return bytes;
}

std::string CompressLZ4(const std::string& data)
{
    std::string out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))), '\0');
    const int size = LZ4_compress_default(data.data(), out.data(), static_cast<int>(data.size()),
                                          static_cast<int>(out.size()));
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

std::string CompressLZMA(const std::string& data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 22;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::uint8_t properties[5];
    lzma_properties_encode(&filters[0], properties);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return std::string();
    std::string out(data.size() + data.size() / 2 + 4096, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK)
        result = lzma_code(&stream, LZMA_FINISH);
    out.resize(stream.total_out);
    lzma_end(&stream);
    return std::string(reinterpret_cast<const char*>(properties), 5) + out;
}

void AppendU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}
void AppendU32(std::string& out, std::uint32_t v)
{
    AppendU16(out, static_cast<std::uint16_t>(v >> 16));
    AppendU16(out, static_cast<std::uint16_t>(v));
}
void AppendU64(std::string& out, std::uint64_t v)
{
    AppendU32(out, static_cast<std::uint32_t>(v >> 32));
    AppendU32(out, static_cast<std::uint32_t>(v));
}

struct BenchArchive
{
    std::string uncompressed;
    std::vector<std::string> stored; // each block as stored
    std::vector<std::uint32_t> blockSizes;
    std::string file; // the whole archive
    std::uint64_t readSize = 0;
    ArchiveStorageReader* reader = nullptr;

    // A "MoxelFS" archive of equal blocks of one codec, block info plain and in front.
    bool Build(int type, bool streamed, std::uint32_t blockSize, std::uint32_t count, std::uint64_t pieceSize)
    {
        uncompressed = MakePayload(std::uint64_t(blockSize) * count, 7);
        std::string info(16, '\0');
        AppendU32(info, count);
        std::string data;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::string block = uncompressed.substr(std::uint64_t(i) * blockSize, blockSize);
            stored.push_back(type == kCompressionLZ4 ? CompressLZ4(block) : CompressLZMA(block));
            blockSizes.push_back(blockSize);
            AppendU32(info, blockSize);
            AppendU32(info, static_cast<std::uint32_t>(stored.back().size()));
            AppendU16(info, static_cast<std::uint16_t>(type | (streamed ? kStorageBlockStreamed : 0)));
            data += stored.back();
        }
        AppendU32(info, 1);
        AppendU64(info, 0);
        AppendU64(info, uncompressed.size());
        AppendU32(info, 0);
        info += "all";
        info.push_back('\0');

        std::string header("MoxelFS");
        header.push_back('\0');
        AppendU32(header, 6);
        header += std::string("5.x.x") + '\0' + "bench" + '\0';
        const std::uint64_t total = header.size() + 20 + info.size() + data.size();
        AppendU64(header, total);
        AppendU32(header, static_cast<std::uint32_t>(info.size()));
        AppendU32(header, static_cast<std::uint32_t>(info.size()));
        AppendU32(header, kArchiveBlocksInfoHasDirectory);
        file = header + info + data;
        readSize = pieceSize;

        reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
        return reader->ReadHeader(MakeMemoryFileEntry(kMemFile, kFileRead, file.data(), file.size(), false),
                                  0) == 0;
    }

    bool ReadAll(std::uint8_t* destination)
    {
        for (std::uint64_t position = 0; position < uncompressed.size(); position += readSize)
        {
            std::uint64_t read = 0;
            if (!reader->Read(position, readSize, destination + position, &read) || read != readSize)
                return false;
        }
        return true;
    }
};

bool DecodeLZ4Blocks(const BenchArchive& archive, std::uint8_t* destination)
{
    std::uint64_t at = 0;
    for (size_t i = 0; i < archive.stored.size(); ++i)
    {
        const int produced = LZ4_decompress_safe(
            archive.stored[i].data(), reinterpret_cast<char*>(destination + at),
            static_cast<int>(archive.stored[i].size()), static_cast<int>(archive.blockSizes[i]));
        if (produced != static_cast<int>(archive.blockSizes[i]))
            return false;
        at += archive.blockSizes[i];
    }
    return true;
}

// The raw LZMA1 decoder over one stored block (5 property bytes, then the stream), producing its
// output in steps of outputStep bytes.
bool DecodeLZMABlock(const std::string& stored, std::uint8_t* destination, std::uint64_t size,
                     std::uint64_t outputStep)
{
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const std::uint8_t*>(stored.data()),
                               5) != LZMA_OK)
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    const bool started = lzma_raw_decoder(&stream, filters) == LZMA_OK;
    std::free(filters[0].options);
    if (!started)
        return false;
    stream.next_in = reinterpret_cast<const std::uint8_t*>(stored.data()) + 5;
    stream.avail_in = stored.size() - 5;
    std::uint64_t produced = 0;
    bool ok = true;
    while (ok && produced < size)
    {
        const std::uint64_t step = size - produced < outputStep ? size - produced : outputStep;
        stream.next_out = destination + produced;
        stream.avail_out = step;
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        ok = (result == LZMA_OK || result == LZMA_STREAM_END) && stream.avail_out == 0;
        produced += step;
    }
    lzma_end(&stream);
    return ok;
}

bool DecodeLZMABlocks(const BenchArchive& archive, std::uint8_t* destination, std::uint64_t outputStep)
{
    std::uint64_t at = 0;
    for (size_t i = 0; i < archive.stored.size(); ++i)
    {
        if (!DecodeLZMABlock(archive.stored[i], destination + at, archive.blockSizes[i], outputStep))
            return false;
        at += archive.blockSizes[i];
    }
    return true;
}

enum CaseKind
{
    kLZ4Chunks,
    kLZMAChunks,
    kLZMAStreamed,
};

BenchArchive s_Archives[3];
std::vector<std::uint8_t> s_Destination;

bool RunAnchor(int kind, std::uint8_t* destination)
{
    switch (kind)
    {
    case kLZ4Chunks:
        return DecodeLZ4Blocks(s_Archives[kind], destination);
    case kLZMAChunks:
        return DecodeLZMABlocks(s_Archives[kind], destination, s_Archives[kind].blockSizes[0]);
    default:
        return DecodeLZMABlocks(s_Archives[kind], destination, ArchiveStorageReader::kStreamWindowSize);
    }
}

void EngineRead(benchmark::State& state, int kind)
{
    BenchArchive& archive = s_Archives[kind];
    for (auto _ : state)
    {
        if (!archive.ReadAll(s_Destination.data()))
        {
            state.SkipWithError("archive read failed");
            break;
        }
        benchmark::DoNotOptimize(s_Destination.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.uncompressed.size()));
}

void AnchorDecode(benchmark::State& state, int kind)
{
    for (auto _ : state)
    {
        if (!RunAnchor(kind, s_Destination.data()))
        {
            state.SkipWithError("library decode failed");
            break;
        }
        benchmark::DoNotOptimize(s_Destination.data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * s_Archives[kind].uncompressed.size()));
}
// Every thread of the case reads the whole LZ4 stream into its own buffer each round.
void ConcurrentReads(benchmark::State& state, bool engine)
{
    const int threads = static_cast<int>(state.range(0));
    BenchArchive& archive = s_Archives[kLZ4Chunks];
    std::vector<std::vector<std::uint8_t>> destinations(
        static_cast<size_t>(threads), std::vector<std::uint8_t>(archive.uncompressed.size()));
    std::atomic<bool> failed{false};
    RoundCrew crew(threads,
                   [&](int index)
                   {
                       std::uint8_t* destination = destinations[static_cast<size_t>(index)].data();
                       const bool read =
                           engine ? archive.ReadAll(destination) : RunAnchor(kLZ4Chunks, destination);
                       if (!read)
                           failed.store(true, std::memory_order_relaxed);
                   });
    for (auto _ : state)
        crew.RunRound();
    for (const std::vector<std::uint8_t>& destination : destinations)
    {
        if (std::memcmp(destination.data(), archive.uncompressed.data(), destination.size()) != 0)
            failed.store(true);
    }
    if (failed.load())
        state.SkipWithError("a concurrent read failed or produced other bytes");
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * threads * archive.uncompressed.size()));
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();

    const bool built = s_Archives[kLZ4Chunks].Build(kCompressionLZ4, false, 128 * 1024, 64, 128 * 1024) &&
                       s_Archives[kLZMAChunks].Build(kCompressionLZMA, false, 256 * 1024, 16, 256 * 1024) &&
                       s_Archives[kLZMAStreamed].Build(kCompressionLZMA, true, 4 * 1024 * 1024, 1, 64 * 1024);
    bool agree = built;
    for (int kind = 0; agree && kind < 3; ++kind)
    {
        BenchArchive& archive = s_Archives[kind];
        s_Destination.assign(archive.uncompressed.size(), 0);
        agree =
            archive.ReadAll(s_Destination.data()) &&
            std::memcmp(s_Destination.data(), archive.uncompressed.data(), archive.uncompressed.size()) == 0;
        s_Destination.assign(archive.uncompressed.size(), 0);
        agree =
            agree && RunAnchor(kind, s_Destination.data()) &&
            std::memcmp(s_Destination.data(), archive.uncompressed.data(), archive.uncompressed.size()) == 0;
    }
    if (!agree)
    {
        std::fprintf(stderr,
                     "ArchiveBenchmarks: the archives could not be built or read back; nothing was timed\n");
        std::abort();
    }

    const char* const names[3] = {"LZ4Chunks8MiB", "LZMAChunks4MiB", "LZMAStreamed4MiB"};
    const char* const anchors[3] = {"lz4-decompress-safe", "liblzma-raw", "liblzma-raw"};
    for (int kind = 0; kind < 3; ++kind)
    {
        benchmark::RegisterBenchmark((std::string(names[kind]) + "/engine").c_str(), EngineRead, kind);
        benchmark::RegisterBenchmark((std::string(names[kind]) + "/" + anchors[kind]).c_str(), AnchorDecode,
                                     kind);
    }

    for (bool engine : {true, false})
    {
        const std::string name =
            std::string("LZ4ChunksConcurrent8MiB/") + (engine ? "engine" : anchors[kLZ4Chunks]);
        benchmark::RegisterBenchmark(name.c_str(), ConcurrentReads, engine)->Arg(2)->Arg(4)->UseRealTime();
    }

    const int status = RunRegisteredBenchmarks(argc, argv);
    for (BenchArchive& archive : s_Archives)
    {
        if (archive.reader != nullptr)
        {
            archive.reader->Close();
            archive.reader->Release();
        }
    }
    return status;
}
