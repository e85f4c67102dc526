// Every integer conversion is a decode into "ARGB 32 bit" followed by an encode from it; a direct
// kernel is the two fused into one loop, so it gives exactly the two-stage result.

#include <cstring>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/ImageRowKernels.h"

namespace
{
struct ARGB
{
    std::uint32_t a, r, g, b;
};

std::uint32_t Load16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

void Store16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t Widen4(std::uint32_t v)
{
    return (v & 15) * 17;
}

std::uint32_t Widen5(std::uint32_t v)
{
    v &= 31;
    return (v << 3) | (v >> 2);
}

std::uint32_t Widen6(std::uint32_t v)
{
    v &= 63;
    return (v << 2) | (v >> 4);
}

// One codec per format: bytes per pixel, decode to ARGB and encode from it (narrowing keeps the
// high bits; a channel the format lacks is dropped on encode, opaque alpha or black on decode).
struct Alpha8
{
    static constexpr int kBytes = 1;
    static ARGB Decode(const std::uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Encode(std::uint8_t* p, const ARGB& c) { p[0] = static_cast<std::uint8_t>(c.a); }
};

struct ARGB4444
{
    static constexpr int kBytes = 2;
    static ARGB Decode(const std::uint8_t* p)
    {
        const std::uint32_t v = Load16(p);
        return {Widen4(v >> 12), Widen4(v >> 8), Widen4(v >> 4), Widen4(v)};
    }
    static void Encode(std::uint8_t* p, const ARGB& c)
    {
        Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
    }
};

struct RGBA4444
{
    static constexpr int kBytes = 2;
    static ARGB Decode(const std::uint8_t* p)
    {
        const std::uint32_t v = Load16(p);
        return {Widen4(v), Widen4(v >> 12), Widen4(v >> 8), Widen4(v >> 4)};
    }
    static void Encode(std::uint8_t* p, const ARGB& c)
    {
        Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
};

struct RGB565
{
    static constexpr int kBytes = 2;
    static ARGB Decode(const std::uint8_t* p)
    {
        const std::uint32_t v = Load16(p);
        return {255, Widen5(v >> 11), Widen6(v >> 5), Widen5(v)};
    }
    static void Encode(std::uint8_t* p, const ARGB& c)
    {
        Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    }
};

struct ARGB1555
{
    static constexpr int kBytes = 2;
    static ARGB Decode(const std::uint8_t* p)
    {
        const std::uint32_t v = Load16(p);
        return {(v & 0x8000) != 0 ? 255u : 0u, Widen5(v >> 10), Widen5(v >> 5), Widen5(v)};
    }
    static void Encode(std::uint8_t* p, const ARGB& c)
    {
        Store16(p, ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    }
};

// Byte orders: the memory position of A, R, G and B, -1 for a channel the format lacks.
template <int kA, int kR, int kG, int kB>
struct ByteOrder
{
    static constexpr int kBytes = kA < 0 ? 3 : 4;
    static ARGB Decode(const std::uint8_t* p)
    {
        return {kA < 0 ? 255u : p[kA < 0 ? 0 : kA], p[kR], p[kG], p[kB]};
    }
    static void Encode(std::uint8_t* p, const ARGB& c)
    {
        if constexpr (kA >= 0)
            p[kA] = static_cast<std::uint8_t>(c.a);
        p[kR] = static_cast<std::uint8_t>(c.r);
        p[kG] = static_cast<std::uint8_t>(c.g);
        p[kB] = static_cast<std::uint8_t>(c.b);
    }
};

using RGB24 = ByteOrder<-1, 0, 1, 2>;
using BGR24 = ByteOrder<-1, 2, 1, 0>;
using RGBA32 = ByteOrder<3, 0, 1, 2>;
using ARGB32 = ByteOrder<0, 1, 2, 3>;
using BGRA32 = ByteOrder<3, 2, 1, 0>;
using ABGR32 = ByteOrder<0, 3, 2, 1>;

template <class Source, class Destination>
void ConvertKernel(const RowKernelArgs& args)
{
    const std::uint8_t* source = static_cast<const std::uint8_t*>(args.source);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        Destination::Encode(destination, Source::Decode(source));
        source += Source::kBytes;
        destination += Destination::kBytes;
    }
}

// Slots: 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4.
constexpr TextureFormat kSlotFormats[] = {1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4};
constexpr int kSlotCount = 11;

#define K(S, D) &ConvertKernel<S, D>
// Row = source slot, column = destination slot; pairs not listed convert in two stages.
const ImageRowKernel kPixelFormatConverters[kSlotCount][kSlotCount] = {
    // 1
    {nullptr, nullptr, nullptr, nullptr, nullptr, K(Alpha8, ARGB32), nullptr, nullptr, nullptr, nullptr, nullptr},
    // 7
    {nullptr, nullptr, K(RGB565, RGB24), nullptr, K(RGB565, ARGB4444), K(RGB565, ARGB32), K(RGB565, BGR24), nullptr,
     nullptr, nullptr, nullptr},
    // 3
    {nullptr, K(RGB24, RGB565), nullptr, nullptr, K(RGB24, ARGB4444), K(RGB24, ARGB32), nullptr, nullptr, nullptr,
     nullptr, nullptr},
    // 1002
    {nullptr, nullptr, nullptr, nullptr, nullptr, K(ARGB1555, ARGB32), nullptr, nullptr, nullptr, nullptr,
     K(ARGB1555, RGBA32)},
    // 2
    {nullptr, K(ARGB4444, RGB565), K(ARGB4444, RGB24), nullptr, nullptr, K(ARGB4444, ARGB32), nullptr,
     K(ARGB4444, ABGR32), nullptr, nullptr, nullptr},
    // 5
    {K(ARGB32, Alpha8), K(ARGB32, RGB565), K(ARGB32, RGB24), K(ARGB32, ARGB1555), K(ARGB32, ARGB4444), nullptr,
     K(ARGB32, BGR24), K(ARGB32, ABGR32), K(ARGB32, RGBA4444), K(ARGB32, BGRA32), K(ARGB32, RGBA32)},
    // 8
    {nullptr, nullptr, nullptr, nullptr, nullptr, K(BGR24, ARGB32), nullptr, nullptr, nullptr, nullptr, nullptr},
    // 1000
    {nullptr, nullptr, nullptr, nullptr, nullptr, K(ABGR32, ARGB32), nullptr, nullptr, nullptr, nullptr, nullptr},
    // 13
    {nullptr, nullptr, nullptr, nullptr, nullptr, K(RGBA4444, ARGB32), nullptr, K(RGBA4444, ABGR32), nullptr,
     nullptr, nullptr},
    // 14
    {nullptr, nullptr, nullptr, nullptr, nullptr, K(BGRA32, ARGB32), nullptr, K(BGRA32, ABGR32), nullptr, nullptr,
     nullptr},
    // 4
    {nullptr, nullptr, nullptr, K(RGBA32, ARGB1555), nullptr, K(RGBA32, ARGB32), nullptr, K(RGBA32, ABGR32), nullptr,
     nullptr, nullptr},
};
#undef K
} // namespace

int GetPixelFormatIndex(TextureFormat format)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (kSlotFormats[slot] == format)
            return slot;
    return -1;
}

ImageRowKernel GetImageRowKernel(TextureFormat a, TextureFormat b, int kind)
{
    switch (kind)
    {
    case kImageRowKernelConvert:
    {
        const int from = GetPixelFormatIndex(a);
        const int to = GetPixelFormatIndex(b);
        if (from < 0 || to < 0)
            return nullptr;
        return kPixelFormatConverters[from][to];
    }
    case kImageRowKernelPointScale:
        return GetPointScaleKernel(ImageBytesPerPixel(a));
    case kImageRowKernelBilinearScale:
    {
        const int slot = GetPixelFormatIndex(a);
        return slot < 0 ? nullptr : GetBilinearScaleKernel(slot);
    }
    default:
        return nullptr;
    }
}
