#pragma once
// Triangle strips: counting the real triangles of a strip, unrolling it into a triangle list (every
// odd window flipped so that all triangles face the same way; windows with a repeated index join
// runs and yield nothing, but keep their place in the parity), and turning a triangle list into one
// strip with the stripifier. Pure functions; any thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

// The number of windows of three pairwise different indices; 0 below three indices.
std::uint32_t CountTrianglesInStrip(const std::uint16_t* strip, std::int32_t count);
std::uint32_t CountTrianglesInStrip(const std::uint32_t* strip, std::int32_t count);

// Writes the strip's triangles; out holds 3 x CountTrianglesInStrip indices.
void Destripify(const std::uint16_t* strip, std::int32_t count, std::uint16_t* out);
void Destripify(const std::uint16_t* strip, std::int32_t count, std::uint32_t* out);
void Destripify(const std::int32_t* strip, std::int32_t count, std::uint32_t* out);

// Appends the strip's triangles to out, leaving what it held before unchanged. False (out as it
// was) when out cannot grow.
bool AppendDestripified(const std::uint16_t* strip, std::int32_t count, dynamic_array<std::uint16_t>& out);
bool AppendDestripified(const std::uint16_t* strip, std::int32_t count, dynamic_array<std::uint32_t>& out);
bool AppendDestripified(const std::uint32_t* strip, std::int32_t count, dynamic_array<std::uint32_t>& out);

// One strip for a whole triangle list; false, out empty, for no indices, a list the stripifier
// refuses, or a result of more than one strip.
bool Stripify(const std::uint32_t* triangleIndices, std::int32_t indexCount, dynamic_array<std::int32_t>& out);
