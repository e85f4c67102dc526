// The UTF-8 readers on any bytes: the UTF-16 and UTF-32 readers agree on what is legal and on
// every character (U+FFFD in UTF-16 above U+FFFF), stay within one output unit per input byte,
// and what they accept comes back unchanged through the UTF-32 writer; the UTF-16 writer turns any
// units into UTF-8 that the readers accept.

#include <cstring>

#include "Runtime/Utilities/UTF8.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const auto length = static_cast<std::int32_t>(size);

    dynamic_array<std::uint16_t> units(kMemTempAlloc);
    units.resize(size + 1);
    std::int32_t unitCount = -1;
    const bool readAsUTF16 = ConvertUTF8toUTF16(text, length, units.data(), &unitCount);
    FUZZ_CHECK(unitCount >= 0 && unitCount <= length);

    dynamic_array<std::uint32_t> codePoints(kMemTempAlloc);
    codePoints.resize(size + 1);
    std::int32_t codePointCount = -1;
    const bool readAsUTF32 = ConvertUTF8toUTF32(text, length, codePoints.data(), &codePointCount);
    FUZZ_CHECK(codePointCount >= 0 && codePointCount <= length);
    FUZZ_CHECK(readAsUTF16 == readAsUTF32);
    // One UTF-16 unit per character: the code point itself, or U+FFFD above U+FFFF.
    FUZZ_CHECK(unitCount == codePointCount);
    for (std::int32_t i = 0; i < unitCount; ++i)
        FUZZ_CHECK(units[i] == (codePoints[i] > 0xFFFF ? 0xFFFD : codePoints[i]));

    if (readAsUTF32)
    {
        // A sequence cut off by the end is dropped: what was read is a prefix of the input.
        core::string written(kMemTempAlloc);
        codePoints.resize(static_cast<size_t>(codePointCount));
        FUZZ_CHECK(ConvertUTF32toUTF8(codePoints, written));
        FUZZ_CHECK(written.size() <= size && std::memcmp(written.data(), text, written.size()) == 0);
        FUZZ_CHECK(IsValidUTF8(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    }

    // The bytes taken as UTF-16 units: the writer's output always reads back.
    dynamic_array<std::uint16_t> anyUnits(kMemTempAlloc);
    anyUnits.resize(size / 2);
    if (!anyUnits.empty())
        std::memcpy(anyUnits.data(), data, anyUnits.size() * sizeof(std::uint16_t));
    core::string fromUnits(kMemTempAlloc);
    FUZZ_CHECK(ConvertUTF16toUTF8(anyUnits, fromUnits));
    FUZZ_CHECK(fromUnits.size() <= 2 * size);
    dynamic_array<std::uint32_t> reread(kMemTempAlloc);
    FUZZ_CHECK(ConvertUTF8toUTF32(fromUnits, reread));
    return 0;
}
