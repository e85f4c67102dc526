// JPEG bytes through the JPEG decoder, in the formats textures decode to: every marker and damaged
// stream must end in pixels or a failed decoder, inside the destination.

#include "Tools/Fuzz/ImageDecoderFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const std::uint8_t choice = input.TakeByte();
    static const struct
    {
        TextureFormat format;
        int pixelBytes;
    } kFormats[3] = {{kTexFormatRGB24, 3}, {kTexFormatRGBA32, 4}, {kTexFormatARGB32, 4}};
    const auto& target = kFormats[choice % 3];
    DecodeImageBytes<JPEGImageDecoder>(input.Rest(), input.RestSize(), target.format, target.pixelBytes);
    return 0;
}
