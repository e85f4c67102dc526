// Image files of a 1920 x 1080 picture (smooth gradients with a little noise), in one run:
// - PNG of RGBA32 pixels: EncodeImageToPNG beside bare libpng writing the same rows at
//   compression level 1 (the engine's level) into memory, and PNGImageDecoder beside libpng's
//   simplified png_image reader of the same file;
// - JPEG of RGB24 pixels at quality 75: EncodeImageToJPG beside libjpeg-turbo's tjCompress2 with
//   4:2:0 subsampling (libjpeg's default, which the engine keeps), and JPEGImageDecoder beside
//   tjDecompress2 (libturbojpeg0-dev).
// Before anything is timed, each bare decoder must read back the engine's file: PNG exactly (the
// engine writes the bottom row first in memory, the file top row first), JPEG within the codec's
// error. Registered when the process starts.

#include <benchmark/benchmark.h>

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/ImageDecoder.h"
#include "Runtime/Graphics/Image/ImageEncoding.h"

namespace
{
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kQuality = 75;

void Fail(const char* what)
{
    std::fprintf(stderr, "GraphicsBenchmarks: %s\n", what);
    std::abort();
}

std::vector<std::uint8_t> Picture(int channels)
{
    std::mt19937 random(20261218);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * channels);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * kWidth + x) * channels;
            const int noise = static_cast<int>(random() % 9) - 4;
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp((x + y) * 255 / (kWidth + kHeight), 0, 255));
            if (channels == 4)
                p[3] = 255;
        }
    return pixels;
}

struct PngBuffer
{
    std::vector<std::uint8_t> bytes;
};

void WriteToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<PngBuffer*>(png_get_io_ptr(png));
    buffer->bytes.insert(buffer->bytes.end(), data, data + length);
}

// libpng on its own: RGBA rows, level 1, default filters.
bool BarePNGEncode(const std::vector<std::uint8_t>& pixels, PngBuffer& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &WriteToBuffer, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, pixels.data() + static_cast<std::size_t>(kHeight - 1 - y) * kWidth * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool BarePNGDecode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A negative row stride puts the file's first row last, as the engine's decoder does.
    return png_image_finish_read(&image, nullptr, pixels.data(), -static_cast<png_int_32>(kWidth * 4), nullptr) != 0;
}

struct Codecs
{
    std::vector<std::uint8_t> rgba = Picture(4);
    std::vector<std::uint8_t> rgb = Picture(3);
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> jpeg;
    tjhandle compressor = tjInitCompress();
    tjhandle decompressor = tjInitDecompress();
};

std::vector<std::uint8_t> EnginePNG(const std::vector<std::uint8_t>& rgba)
{
    dynamic_array<std::uint8_t> out(kMemTempAlloc);
    const ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, const_cast<std::uint8_t*>(rgba.data()));
    if (!EncodeImageToPNG(image, out))
        Fail("EncodeImageToPNG failed");
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::vector<std::uint8_t> EngineJPEG(const std::vector<std::uint8_t>& rgb)
{
    dynamic_array<std::uint8_t> out(kMemTempAlloc);
    const ImageReference image(kWidth, kHeight, kWidth * 3, kTexFormatRGB24, const_cast<std::uint8_t*>(rgb.data()));
    if (!EncodeImageToJPG(image, out, kQuality))
        Fail("EncodeImageToJPG failed");
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

const Codecs& TheCodecs()
{
    static const Codecs* codecs = []
    {
        auto* made = new Codecs;
        if (made->compressor == nullptr || made->decompressor == nullptr)
            Fail("libjpeg-turbo gave no handle");
        made->png = EnginePNG(made->rgba);
        made->jpeg = EngineJPEG(made->rgb);
        std::vector<std::uint8_t> read;
        if (!BarePNGDecode(made->png, read) || read != made->rgba)
            Fail("libpng does not read the engine's PNG back to its pixels");
        std::vector<std::uint8_t> rgb(made->rgb.size());
        if (tjDecompress2(made->decompressor, made->jpeg.data(), static_cast<unsigned long>(made->jpeg.size()),
                          rgb.data(), kWidth, 0, kHeight, TJPF_RGB, TJFLAG_BOTTOMUP) != 0)
            Fail("libjpeg-turbo does not read the engine's JPEG");
        long long error = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i)
            error += std::abs(static_cast<int>(rgb[i]) - static_cast<int>(made->rgb[i]));
        if (error > static_cast<long long>(rgb.size()) * 4)
            Fail("the engine's JPEG reads back far from its pixels");
        return made;
    }();
    return *codecs;
}

void PNGEncode1080p_engine(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    for (auto _ : state)
        benchmark::DoNotOptimize(EnginePNG(codecs.rgba).size());
}

void PNGEncode1080p_libpng(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    for (auto _ : state)
    {
        PngBuffer out;
        benchmark::DoNotOptimize(BarePNGEncode(codecs.rgba, out));
    }
}

void PNGDecode1080p_engine(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    std::vector<std::uint8_t> pixels(codecs.rgba.size());
    for (auto _ : state)
    {
        PNGImageDecoder decoder;
        decoder.OpenMemory(codecs.png.data(), codecs.png.size());
        decoder.Decode(pixels.data(), kWidth * 4, true, kTexFormatRGBA32);
        benchmark::DoNotOptimize(decoder.IsFailed());
    }
}

void PNGDecode1080p_libpng(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    std::vector<std::uint8_t> pixels;
    for (auto _ : state)
        benchmark::DoNotOptimize(BarePNGDecode(codecs.png, pixels));
}

void JPEGEncode1080p_engine(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineJPEG(codecs.rgb).size());
}

void JPEGEncode1080p_tjCompress2(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    for (auto _ : state)
    {
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(codecs.compressor, codecs.rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420,
                    kQuality, TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(size);
        tjFree(out);
    }
}

void JPEGDecode1080p_engine(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    std::vector<std::uint8_t> pixels(codecs.rgb.size());
    for (auto _ : state)
    {
        JPEGImageDecoder decoder;
        decoder.OpenMemory(codecs.jpeg.data(), codecs.jpeg.size());
        decoder.Decode(pixels.data(), kWidth * 3, true, kTexFormatRGB24);
        benchmark::DoNotOptimize(decoder.IsFailed());
    }
}

void JPEGDecode1080p_tjDecompress2(benchmark::State& state)
{
    const Codecs& codecs = TheCodecs();
    std::vector<std::uint8_t> pixels(codecs.rgb.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(tjDecompress2(codecs.decompressor, codecs.jpeg.data(),
                                               static_cast<unsigned long>(codecs.jpeg.size()), pixels.data(), kWidth,
                                               0, kHeight, TJPF_RGB, TJFLAG_BOTTOMUP));
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("PNGEncode1080p/engine", PNGEncode1080p_engine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PNGEncode1080p/libpng", PNGEncode1080p_libpng)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PNGDecode1080p/engine", PNGDecode1080p_engine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PNGDecode1080p/libpng", PNGDecode1080p_libpng)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("JPEGEncode1080p/engine", JPEGEncode1080p_engine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("JPEGEncode1080p/tjCompress2", JPEGEncode1080p_tjCompress2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("JPEGDecode1080p/engine", JPEGDecode1080p_engine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("JPEGDecode1080p/tjDecompress2", JPEGDecode1080p_tjDecompress2)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
