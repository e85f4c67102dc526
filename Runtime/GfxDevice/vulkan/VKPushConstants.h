#pragma once
// Rewrites a fragment stage's SPIR-V so that its first uniform block small enough for the device's
// push-constant space becomes a push-constant block, which the device then feeds with
// vkCmdPushConstants instead of a uniform buffer and a descriptor. Works on the SPIR-V binary
// alone. The module is left unchanged whenever the rewrite could not keep it valid: a malformed
// instruction stream, a block without its set and binding, a pointer type shared with another
// variable, a module that already has push constants, or a use of the block other than a load or an
// access chain (followed through chains of access chains).

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

// -1 when nothing was converted; otherwise 0x38000000 | ((set & 0x7F) << 16) | binding of the
// converted block, whose size rounded up to 16 bytes goes to blockSize (0 is stored first whenever
// blockSize is given).
std::int32_t ConvertUniformBlockToPushConstants(dynamic_array<std::uint32_t>& words, std::uint32_t sizeLimit,
                                                std::uint32_t* blockSize);
