#pragma once
// Writes the compiled side of a shader as the player reads it: binary sub-program records (the
// version tag, program type, keywords, code, vertex channel bindings, parameter blocks and
// resource bindings, little-endian words and names padded to 4 bytes), the decoded block of one
// compiler platform (an entry table, then the records), and the blob of every platform's block,
// each compressed as one LZ4 block (high compression).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/ShaderBlob.h"

// Resource kinds of a record.
enum BinaryResourceKind : std::uint32_t
{
    kBinaryResourceTexture = 0,
    kBinaryResourceConstantBuffer = 1,
};

struct BinaryProgramMember
{
    std::string name;
    std::int32_t type = 0; // 0 float
    std::int32_t rows = 1;
    std::int32_t dimension = 4;
    bool matrix = false;
    std::int32_t arraySize = 0;
    std::int32_t offset = 0; // bytes into the block
};

struct BinaryProgramBlock
{
    std::string name;
    std::int32_t size = 0;
    std::vector<BinaryProgramMember> members;
};

struct BinaryProgramResource
{
    std::string name;
    std::uint32_t kind = kBinaryResourceTexture;
    std::int32_t index = 0;
    std::uint32_t extra = 0;
};

struct BinaryProgramRecord
{
    std::uint32_t programType = 0;
    std::vector<std::string> keywords;
    std::vector<std::uint8_t> code;
    std::uint32_t sourceMask = 0; // vertex channels read, bit per channel
    std::vector<std::pair<std::int32_t, std::int32_t>> bindings; // channel -> input target
    std::vector<BinaryProgramBlock> blocks; // block 0: values outside constant buffers
    std::vector<BinaryProgramResource> resources;
};

std::vector<std::uint8_t> WriteBinaryProgramRecord(const BinaryProgramRecord& record);

// The decoded block of one platform: entry i is records[i].
std::vector<std::uint8_t> WriteShaderBlobBlock(const std::vector<BinaryProgramRecord>& records);

// The stored blob of (platform code, decoded block) pairs, in that order; false (out unchanged)
// when a block does not compress.
bool CompressShaderBlob(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& blocks,
                        CompressedShaderBlob& out);
