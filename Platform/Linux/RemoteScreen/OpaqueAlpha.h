#pragma once
// Sets the alpha byte (the fourth) of every red, green, blue, alpha pixel to 255, for frames read
// back from a surface whose alpha is not meant to be seen.

#include <cstddef>
#include <cstdint>

void SetAlphaOpaque(std::uint8_t* rgba32, std::size_t pixelCount);
