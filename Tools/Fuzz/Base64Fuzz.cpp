// The base64 decoder on any text: it never writes past its capacity, a capacity at least three
// quarters of the text always suffices, and any bytes come back unchanged through the encoder
// whatever its line length and separator.

#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Utilities/Base64.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const size_t capacity = input.TakeByte();
    const char* text = input.RestAsText();
    const size_t length = input.RestSize();

    // Decoded bytes go into an exactly sized heap block, so that a write past it is seen.
    dynamic_array<std::uint8_t> bounded(kMemTempAlloc);
    bounded.resize(capacity);
    FUZZ_CHECK(Base64Decode(text, length, bounded.data(), capacity) <= capacity);

    const size_t fullCapacity = length * 3 / 4 + 1;
    dynamic_array<std::uint8_t> decoded(kMemTempAlloc);
    decoded.resize(fullCapacity);
    const size_t decodedSize = Base64Decode(text, length, decoded.data(), fullCapacity);
    FUZZ_CHECK(decodedSize < fullCapacity);

    // The payload as bytes: encoded with the chosen lines, decoded back whole.
    const int lineLength = static_cast<int>(capacity) - 8;
    const core::string separator(capacity % 2 == 0 ? "\r\n" : "\n", kMemTempAlloc);
    core::string encoded(kMemTempAlloc);
    Base64Encode(input.Rest(), length, encoded, lineLength, separator);
    dynamic_array<std::uint8_t> roundTrip(kMemTempAlloc);
    roundTrip.resize(length + 1);
    const size_t roundTripSize = Base64Decode(encoded, roundTrip.data(), length + 1);
    FUZZ_CHECK(roundTripSize == length && (length == 0 || std::memcmp(roundTrip.data(), input.Rest(), length) == 0));
    return 0;
}
