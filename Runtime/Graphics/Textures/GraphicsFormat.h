#pragma once
// GraphicsFormat: the device-facing pixel formats (0 to 141, 0 none). One constant description row
// per value says how a pixel or block is laid out (block bytes and pixel extent), where each
// channel comes from, the next format to try where a device lacks it, its alpha variant, its
// texture and render-texture equivalents, channel counts, the stored name of packed, depth,
// stencil and compressed formats, and its class flags. The accessors, predicates, size rules, the
// name builder and the multisample-count helpers below read it. Values past the table read row 0.
// The devices, the capability queries and the texture uploads share it. Constant; any thread.
// It sits in the graphics device's library (Tools/Layers.txt) because the devices and the
// capability queries, below the textures, read it.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

using GraphicsFormat = std::int32_t;

// The formats code names by number; every other value is used by the table alone.
enum : GraphicsFormat
{
    kFormatNone = 0,
    kFormatRGBA8SRGB = 4,
    kFormatRGBA8UNorm = 8,
    kFormatRGBA16Float = 48,
    kFormatRGBA32Float = 52,
    kFormatR5G6B5 = 53,
    kFormatD16 = 83,
    kFormatD24 = 84,
    kFormatD24S8 = 85,
    kFormatDXT1UNorm = 90,
    kFormatDXT5UNorm = 94,
    kFormatYUV = 136,
    kFormatDefaultColor = 137,
    kFormatDefaultHDR = 138,
    kFormatAutomaticDepth = 139,
    kFormatAutomaticShadowMap = 140,
    kFormatVideo = 141,
};

constexpr int kGraphicsFormatCount = 142;
// The render-texture format of rows that have none.
constexpr std::int32_t kNoRenderTextureFormat = 26;

// Bits of GraphicsFormatDesc::flags.
enum GraphicsFormatFlag : std::uint32_t
{
    kGraphicsFormatCompressed = 1u << 0,
    kGraphicsFormatPacked = 1u << 1,
    kGraphicsFormatSRGB = 1u << 2,
    kGraphicsFormatNormalized = 1u << 3,
    kGraphicsFormatUnsigned = 1u << 4,
    kGraphicsFormatSigned = 1u << 5,
    kGraphicsFormatInteger = 1u << 6,
    kGraphicsFormatIEEE754 = 1u << 7,
    kGraphicsFormatDepth = 1u << 8,
    kGraphicsFormatStencil = 1u << 9,
    kGraphicsFormatBlockMinimumSize = 1u << 10, // no level smaller than the largest block side
};

// Sources of a swizzle entry: a component 0-3 (R, G, B, A) or a constant.
enum : std::int32_t
{
    kSwizzleZero = 4,
    kSwizzleOne = 5,
};

struct GraphicsFormatDesc
{
    std::uint8_t blockSize; // bytes of a pixel, or of a block for block formats
    std::uint8_t blockWidth;
    std::uint8_t blockHeight;
    std::uint8_t blockDepth;
    std::int32_t swizzle[4]; // sources of red, green, blue and alpha
    GraphicsFormat fallback; // 0 ends the chain
    GraphicsFormat alphaVariant;
    std::int32_t textureFormat;       // 0 when none
    std::int32_t renderTextureFormat; // kNoRenderTextureFormat when none
    std::uint8_t colorComponents;     // depth and stencil count as colour
    std::uint8_t alphaComponents;
    const char* storedName; // packed, depth, stencil and compressed formats; "" otherwise
    std::uint32_t flags;    // GraphicsFormatFlag
};

// The graphics formats a texture or render-texture format stands for: its linear one and its sRGB
// one (0 where it has none).
struct GraphicsFormatPair
{
    GraphicsFormat linear;
    GraphicsFormat sRGB;
};
constexpr int kTextureFormatPairCount = 64;
constexpr int kRenderTextureFormatPairCount = 26;
// {0, 0} for values outside the formats.
GraphicsFormatPair GetTextureFormatGraphicsFormats(std::int32_t textureFormat);
GraphicsFormatPair GetRenderTextureFormatGraphicsFormats(std::int32_t renderTextureFormat);

// The row of the format; row 0 for values outside 0-141.
const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format);

int GetColorComponentCount(GraphicsFormat format);
int GetAlphaComponentCount(GraphicsFormat format);
int GetComponentCount(GraphicsFormat format);
int GetBlockSize(GraphicsFormat format);
GraphicsFormat GetAlphaVariant(GraphicsFormat format);
bool HasTextureFormat(GraphicsFormat format);
std::int32_t GetEquivalentTextureFormat(GraphicsFormat format);
bool HasRenderTextureFormat(GraphicsFormat format);
std::int32_t GetEquivalentRenderTextureFormat(GraphicsFormat format);

bool IsCompressedFormat(GraphicsFormat format);
bool IsPackedFormat(GraphicsFormat format);
bool IsSRGBFormat(GraphicsFormat format);
bool IsNormalizedFormat(GraphicsFormat format);
bool IsUNormFormat(GraphicsFormat format);
bool IsUnsignedFormat(GraphicsFormat format);
bool IsSignedFormat(GraphicsFormat format);
// Not normalized, or integer.
bool IsUnnormalizedFormat(GraphicsFormat format);
bool IsIEEE754Format(GraphicsFormat format);
// IEEE 754 with 4 (2) bytes per component.
bool IsFloat32Format(GraphicsFormat format);
bool IsHalfFormat(GraphicsFormat format);
bool IsDepthFormat(GraphicsFormat format);
bool IsStencilFormat(GraphicsFormat format);
// One alpha and no colour component.
bool IsAlphaOnlyFormat(GraphicsFormat format);
bool HasAlphaChannel(GraphicsFormat format);
// A colour channel taken from another component (not its own, not zero), or alpha from neither
// itself nor one.
bool HasSwizzle(GraphicsFormat format);
bool IsPVRTCFormat(GraphicsFormat format);
bool IsETCFormat(GraphicsFormat format);
bool IsEACFormat(GraphicsFormat format);
// The largest block side for formats without smaller levels, else 1.
int GetMinimumSize(GraphicsFormat format);
// Bytes of a row of width pixels (block formats: of one block row per blockWidth pixels).
std::uint64_t GetRowSize(int width, GraphicsFormat format);

// Bytes of one width x height image; 0 for non-positive sizes. Block formats count whole blocks
// over at least the format's minimum size.
std::uint64_t ComputeImageSize(int width, int height, GraphicsFormat format);
std::uint64_t ComputeVolumeSize(int width, int height, int depth, GraphicsFormat format);
// Levels of the full chain of width x height x depth, down to 1 x 1 x 1.
int CalculateMipMapCount3D(int width, int height, int depth);
// Bytes of min(mipCount, the full chain) levels of arraySize images (6 faces each for cubes),
// width, height and depth halving (never below 1) per level. A three-channel 3-byte format counts
// as four bytes per pixel, as the devices store it.
std::uint64_t ComputeMipChainSize(int width, int height, int depth, GraphicsFormat format, int mipCount,
                                  int arraySize, bool isCube);

// "None", "YUV", or the name made of the channels (or the stored name), the bits per channel or
// " Compressed " and the block name, and the class suffix (" sRGB", " UNorm", " SFloat", ...).
core::string GetGraphicsFormatName(GraphicsFormat format);

struct SampleCountInfo
{
    int supportBit; // bit of the capability queries' per-format support bits
    int sampleCount;
};
// index 0-3: {3, 1}, {4, 2}, {5, 4}, {6, 8}; indices outside give the first.
SampleCountInfo GetSampleCountInfo(int index);
// 2 -> 1, 4 -> 2, 8 -> 3, anything else -> 0.
int SampleCountToIndex(int samples);
// samples rounded down to a power of two, then held to the largest count supported by both
// supportBits and mask; 1 when none is.
int ClampSampleCount(int samples, std::uint32_t supportBits, std::uint32_t mask);
