// PNG bytes through the PNG decoder, in the formats textures decode to: every chunk, transform and
// damaged stream must end in pixels or a failed decoder, inside the destination.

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
    static const TextureFormat kFormats[3] = {kTexFormatARGB32, kTexFormatRGBA32, 14};
    DecodeImageBytes<PNGImageDecoder>(input.Rest(), input.RestSize(), kFormats[choice % 3], 4);
    return 0;
}
