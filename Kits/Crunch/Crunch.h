#pragma once
// The Crunch decoder's four calls: begin unpacking a crunched file, query its texture info, unpack
// the DXT blocks of one mip level of every image, end unpacking. No Crunch decoder ships on this
// platform, so the calls are served by a decoder installed behind them (SetCrunchDecoder); while
// none is installed every file is refused: begin gives no context and the info query fails. The
// layer itself checks what every decoder relies on: contexts it did not hand out are refused (and
// never passed to the decoder), as are level indices of 16 and above, null destinations and info
// records of another size. Safe on any thread for distinct contexts; installing a decoder is a
// start-up step.

#include <cstdint>

namespace crunch
{
// The format field's values: the DXT family the blocks are in.
enum Format : std::uint32_t
{
    kFormatDXT1 = 0,
    kFormatDXT3 = 1,
    kFormatDXT5 = 2,
    kFormatDXT5CCxY = 3,
    kFormatDXT5xGxR = 4,
    kFormatDXT5xGBR = 5,
    kFormatDXT5AGBR = 6,
    kFormatDXNXY = 7,
    kFormatDXNYX = 8,
    kFormatDXT5A = 9,
    kFormatETC1 = 10,
};

constexpr std::uint32_t kMaxLevels = 16;

// Filled by the info query; the caller sets structSize to sizeof(TextureInfo) (40).
struct TextureInfo
{
    std::uint32_t structSize;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t levels;
    std::uint32_t faces;
    std::uint32_t bytesPerBlock;
    std::uint32_t userData0;
    std::uint32_t userData1;
    std::uint32_t format;
    std::uint32_t reserved;
};
static_assert(sizeof(TextureInfo) == 40, "the info record's size is part of the call");

struct UnpackContextRecord;
using UnpackContext = UnpackContextRecord*;

// What an installed decoder supplies; its contexts are its own opaque pointers.
struct Decoder
{
    void* (*begin)(const void* data, std::uint32_t size);
    bool (*getTextureInfo)(const void* data, std::uint32_t size, TextureInfo* info);
    bool (*unpackLevel)(void* context, void** destinations, std::uint32_t destinationSize,
                        std::uint32_t rowPitch, std::uint32_t level);
    void (*end)(void* context);
};

// Null uninstalls; the table must outlive its use. Contexts still open keep the decoder that made
// them.
void SetCrunchDecoder(const Decoder* decoder);

// Null for data the decoder cannot use (or without a decoder).
UnpackContext UnpackBegin(const void* data, std::uint32_t size);
bool GetTextureInfo(const void* data, std::uint32_t size, TextureInfo* info);
// destinations: one pointer per image (face). rowPitch 0 lets the decoder use its own pitch.
bool UnpackLevel(UnpackContext context, void** destinations, std::uint32_t destinationSize, std::uint32_t rowPitch,
                 std::uint32_t level);
// Frees the context; false for a context this layer did not hand out (null included).
bool UnpackEnd(UnpackContext context);
} // namespace crunch
