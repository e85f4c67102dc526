#pragma once
// The shader level scripts read (20, 25, 30, 35, 40, 45, 46 or 50), from the capabilities' shader
// feature bits.

#include <cstdint>

int GetGraphicsShaderLevel(std::uint32_t featureBits);
