#pragma once
// Test and fuzz helper: well-formed seed archives of every signature and one deterministic
// mutation step, shared by the in-test mutation loop and the standalone fuzz driver.

#include <cstdint>
#include <lz4.h>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Archive/Tests/ArchiveByteBuilder.h"

namespace archivetest
{
// Well-formed starting points: a "MoxelFS" archive head with block info and directory, one with a
// compressed block-info section, and the three legacy headers.
inline std::vector<std::string> SeedArchives()
{
    std::vector<std::string> seeds;
    ArchiveBytes info;
    info.Zeros(16).U32(3).U32(131072).U32(60000).U16(2).U32(131072).U32(131072).U16(0).U32(500).U32(400).U16(
        0x41);
    info.U32(3).U64(0).U64(100).U32(4).Str("CAB-1").U64(100).U64(5000).U32(0).Str("CAB-1.resS");
    info.U64(5100).U64(0).U32(1).Str("dir");
    ArchiveBytes fs;
    fs.Str("MoxelFS").U32(6).Str("5.x.x").Str("2031.4.2f7").U64(300000);
    fs.U32(static_cast<std::uint32_t>(info.Size())).U32(static_cast<std::uint32_t>(info.Size())).U32(0x40);
    seeds.push_back(fs.Bytes() + info.Bytes());

    // A compressed block-info section: 60 bytes as one LZ4 block.
    char section[60] = {};
    char block[128];
    const int blockSize = LZ4_compress_default(section, block, sizeof(section), sizeof(block));
    ArchiveBytes packed;
    packed.Str("MoxelFS").U32(6).Str("5.x.x").Str("e").U64(0).U32(static_cast<std::uint32_t>(blockSize));
    packed.U32(sizeof(section)).U32(0x42).Raw(std::string(block, static_cast<size_t>(blockSize)));
    seeds.push_back(packed.Bytes());

    ArchiveBytes web;
    web.Str("MoxelWeb").U32(5).Str("5.x.x").Str("e").Zeros(20).U32(0).U32(80).U32(1).U32(2);
    web.U32(10).U32(20).U32(30).U32(40).U32(500).U32(0).Zeros(16);
    seeds.push_back(web.Bytes());

    ArchiveBytes raw;
    raw.Str("MoxelRaw").U32(3).Str("p").Str("e").U32(0).U32(49).U32(1).U32(1).U32(60).U32(60).U32(0).U32(0);
    raw.U32(2).Str("a.assets").U32(30).U32(5).Str("b").U32(35).U32(25).Zeros(30);
    seeds.push_back(raw.Bytes());

    ArchiveBytes v5;
    v5.Str("MoxelArchive").U64(21).U32(5).Str("p").Str("e").Zeros(24).U32(40);
    v5.Zeros(21 + 40 - v5.Size());
    v5.U32(200).U32(1).U64(0).U64(10).U32(4).Str("node");
    v5.U32(1).U64(0).U64(10).U64(200).U32(0).U32(0).U64(210).U32(0).U32(0);
    seeds.push_back(v5.Bytes());
    return seeds;
}

// One deterministic mutation: overwrite bytes, plant large or boundary integers, cut, or repeat
// a slice.
inline void Mutate(std::string& bytes, std::mt19937& random)
{
    if (bytes.empty())
    {
        bytes.push_back(static_cast<char>(random()));
        return;
    }
    const size_t at = random() % bytes.size();
    switch (random() % 5)
    {
    case 0:
        bytes[at] = static_cast<char>(random());
        break;
    case 1:
    {
        static const std::uint32_t kWords[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0, 1, 0x10000, 0xFFFFFFF0};
        const std::uint32_t word = kWords[random() % std::size(kWords)];
        for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
            bytes[at + i] = static_cast<char>(word >> (24 - 8 * i));
        break;
    }
    case 2:
        bytes.resize(at);
        break;
    case 3:
        bytes.insert(at, bytes.substr(at, random() % 64));
        break;
    default:
        bytes[at] = 0;
        break;
    }
}
} // namespace archivetest
