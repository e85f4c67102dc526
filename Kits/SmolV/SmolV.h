#pragma once
// SMOL-V: a compaction of SPIR-V modules, the form in which Vulkan program data carries its shader
// stages. GetDecodedBufferSize and Decode turn such data back into the module's exact words;
// GetEncodedBufferSizeBound and Encode make it. Nothing here allocates: callers hand in the output
// storage. The functions keep no state and are safe on any thread.
//
// Layout, little-endian:
//   u32 magic 0x534D4F4C ("SMOL");
//   u32 the module's version word (bits 0-23) and the encoding version, 1, in bits 24-31;
//   u32 generator; u32 ID bound; u32 schema (0);
//   u32 the decoded module's size in bytes (the 5 header words included);
//   then one record per instruction, to the end of the data:
//     a varint of (opcode & 15) | ((word count - 1) << 4) | ((opcode >> 4) << 20);
//     the instruction's result ID, when its opcode has one, as a zigzag varint of its difference
//       from the previous instruction's result ID (IDs mostly count up by one);
//     every other operand word as a varint.
// A varint is 7 bits per byte, lowest first, the top bit set on every byte but the last; at most 5
// bytes and 32 bits. A module is only refused for its form (a header or a stream that does not
// parse, or a size that does not add up), never for what its instructions mean.

#include <cstddef>
#include <cstdint>

namespace smolv
{
constexpr std::uint32_t kMagic = 0x534D4F4Cu;
constexpr std::uint32_t kEncodingVersion = 1;
constexpr std::size_t kHeaderSize = 24;
constexpr std::uint32_t kSpirvMagic = 0x07230203u;

// The decoded size in bytes that the header announces, or 0 when the data has no valid header or
// announces a size that the data cannot hold.
std::size_t GetDecodedBufferSize(const void* data, std::size_t size);

// Decodes into out, which must hold GetDecodedBufferSize bytes; false (out partly written) when the
// data is damaged or the module does not fill exactly the announced size.
bool Decode(const void* data, std::size_t size, void* out, std::size_t outSize);

// Enough bytes for the encoding of a module of spirvSize bytes.
std::size_t GetEncodedBufferSizeBound(std::size_t spirvSize);

// Encodes a SPIR-V module (whole words, a valid header, instruction word counts that tile the
// module); the number of bytes written, 0 when the module is refused or out is too small.
std::size_t Encode(const void* spirv, std::size_t spirvSize, void* out, std::size_t outCapacity);
} // namespace smolv
