#pragma once
// The colour conversion of camera and movie frames: YUYV 4:2:2 (Y0, U, Y1, V per pixel pair, the
// limited-range BT.601 form cameras deliver) into ARGB32 bytes (alpha, red, green, blue), flipped
// vertically so the first input row becomes the last output row, as textures store rows bottom up.
// Pure function of its input; any thread.

#include <cstdint>

// Converts a width x height YUYV frame (rows of width x 2 bytes, top row first) into argb32
// (width x height pixels of 4 bytes). Each row converts floor(width / 2) pixel pairs, so an odd
// last column is left as it was.
void ConvertYUYVToARGB32(const std::uint8_t* yuyv, int width, int height, std::uint8_t* argb32);
