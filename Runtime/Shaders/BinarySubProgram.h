#pragma once
// The binary record of one compiled sub-program, as one entry of a shader blob holds it: a
// sequence of little-endian 32-bit words and length-prefixed names padded to 4 bytes (version
// tag, program type, four reserved words, keywords, code, channel bindings, parameter blocks,
// resource bindings). Any thread; the only shared state touched is the keyword registry.

#include <cstdint>

struct SerializedSubProgram;

constexpr std::uint32_t kBinarySubProgramVersion = 201609010u;

// The program type of the record in [begin, end): 0 unless it holds at least 8 bytes and starts
// with the version tag.
std::uint32_t GetBinarySubProgramType(const std::uint8_t* begin, const std::uint8_t* end);

// A new sub-program (MOXEL_NEW, label Shader; the caller deletes it) from the record in
// [begin, end), or null when the data is not one complete record: the record comes whole or not
// at all. Names are cut at their first zero byte; unknown resource kinds are skipped; bytes after
// the last resource are ignored. Logs nothing.
SerializedSubProgram* ReadBinarySubProgram(const std::uint8_t* begin, const std::uint8_t* end);
