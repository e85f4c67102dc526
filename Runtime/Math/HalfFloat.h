#pragma once
// Conversion of 32-bit floats to 16-bit half floats through a 256-entry table indexed by the
// float's biased exponent. Each entry holds the half result shifted left by one bit, so that a
// conversion rounds by adding one and shifting back: values halfway between two halves round away
// from zero. Out-of-range values become infinity, tiny values zero, and a NaN stays a NaN.
//
// The table is filled by a runtime initialiser of order 0; FloatToHalf must not run before it
// (InitializeFloatToHalfTable may be called earlier and any number of times). Afterwards the
// table is read-only and any thread may convert.

#include <cstdint>

struct FloatToHalfTableEntry
{
    std::uint16_t base;
    std::uint8_t shift;
};

struct FloatToHalfTable
{
    FloatToHalfTableEntry entries[256];
};

const FloatToHalfTable& GetFloatToHalfTable();
void InitializeFloatToHalfTable();

std::uint16_t FloatToHalf(float value);
// Exact: zeros, subnormals, infinities and NaNs keep their value and sign.
float HalfToFloat(std::uint16_t half);
