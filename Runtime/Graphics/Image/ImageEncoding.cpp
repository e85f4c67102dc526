#include "Runtime/Graphics/Image/ImageEncoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tinyexr.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
constexpr int kJPEGBlockSize = 65535;

float HalfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = (half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1F;
    std::uint32_t mantissa = half & 0x3FF;
    std::uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Subnormal half: normalise into the float's wider exponent range.
        exponent = 113;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float LoadFloat(const std::uint8_t* p, int index)
{
    float value;
    std::memcpy(&value, p + index * 4, sizeof value);
    return value;
}

float LoadHalf(const std::uint8_t* p, int index)
{
    std::uint16_t half;
    std::memcpy(&half, p + index * 2, sizeof half);
    return HalfToFloat(half);
}

// The formats the encoders read, with the bytes of one pixel.
int ReadablePixelBytes(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return 1;
    case kTexFormatRGB24: return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatRFloat: return 4;
    case kTexFormatRHalf: return 2;
    case kTexFormatRGHalf: return 4;
    case kTexFormatRGBAHalf:
    case kTexFormatRGFloat: return 8;
    case kTexFormatRGBFloat: return 12;
    case kTexFormatRGBAFloat: return 16;
    default: return 0;
    }
}

// One pixel as RGBA floats; missing colour channels are 0 and missing alpha 1 (Alpha8 is white).
void ReadPixel(const std::uint8_t* p, TextureFormat format, float rgba[4])
{
    constexpr float kByte = 1.0f / 255.0f;
    rgba[0] = rgba[1] = rgba[2] = 0.0f;
    rgba[3] = 1.0f;
    switch (format)
    {
    case kTexFormatAlpha8:
        rgba[0] = rgba[1] = rgba[2] = 1.0f;
        rgba[3] = p[0] * kByte;
        break;
    case kTexFormatRGB24:
        for (int c = 0; c < 3; ++c)
            rgba[c] = p[c] * kByte;
        break;
    case kTexFormatRGBA32:
        for (int c = 0; c < 4; ++c)
            rgba[c] = p[c] * kByte;
        break;
    case kTexFormatARGB32:
        for (int c = 0; c < 3; ++c)
            rgba[c] = p[c + 1] * kByte;
        rgba[3] = p[0] * kByte;
        break;
    case kTexFormatBGRA32:
        rgba[0] = p[2] * kByte;
        rgba[1] = p[1] * kByte;
        rgba[2] = p[0] * kByte;
        rgba[3] = p[3] * kByte;
        break;
    case kTexFormatRHalf: rgba[0] = LoadHalf(p, 0); break;
    case kTexFormatRGHalf:
        rgba[0] = LoadHalf(p, 0);
        rgba[1] = LoadHalf(p, 1);
        break;
    case kTexFormatRGBAHalf:
        for (int c = 0; c < 4; ++c)
            rgba[c] = LoadHalf(p, c);
        break;
    case kTexFormatRFloat: rgba[0] = LoadFloat(p, 0); break;
    case kTexFormatRGFloat:
        rgba[0] = LoadFloat(p, 0);
        rgba[1] = LoadFloat(p, 1);
        break;
    case kTexFormatRGBFloat:
        for (int c = 0; c < 3; ++c)
            rgba[c] = LoadFloat(p, c);
        break;
    case kTexFormatRGBAFloat:
        for (int c = 0; c < 4; ++c)
            rgba[c] = LoadFloat(p, c);
        break;
    default: break;
    }
}

std::uint8_t ToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

// An image of the source's size in one of the encoders' formats (RGB24, RGBA32, RGBFloat,
// RGBAFloat), either the source itself or a converted copy it owns.
class EncoderImage
{
public:
    EncoderImage(const ImageReference& source, TextureFormat target)
    {
        if (!source.IsValid())
            return;
        if (source.GetFormat() == target)
        {
            m_View = source;
            return;
        }
        const int sourcePixelBytes = ReadablePixelBytes(source.GetFormat());
        const int targetPixelBytes = ReadablePixelBytes(target);
        if (sourcePixelBytes == 0 || targetPixelBytes == 0)
            return;
        const int width = source.GetWidth();
        const int height = source.GetHeight();
        const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * targetPixelBytes;
        const std::uint64_t size = rowBytes * static_cast<std::uint64_t>(height);
        if (rowBytes > INT32_MAX || size > SIZE_MAX / 2)
            return;
        m_Pixels = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, static_cast<std::size_t>(size)));
        if (m_Pixels == nullptr)
            return;
        for (int y = 0; y < height; ++y)
        {
            const std::uint8_t* in = source.GetRowPtr(y);
            std::uint8_t* out = m_Pixels + static_cast<std::size_t>(rowBytes) * y;
            for (int x = 0; x < width; ++x, in += sourcePixelBytes, out += targetPixelBytes)
            {
                float rgba[4];
                ReadPixel(in, source.GetFormat(), rgba);
                if (target == kTexFormatRGB24 || target == kTexFormatRGBA32)
                {
                    for (int c = 0; c < targetPixelBytes; ++c)
                        out[c] = ToByte(rgba[c]);
                }
                else
                    std::memcpy(out, rgba, static_cast<std::size_t>(targetPixelBytes));
            }
        }
        m_View = ImageReference(width, height, static_cast<int>(rowBytes), target, m_Pixels);
    }
    ~EncoderImage()
    {
        if (m_Pixels != nullptr)
            MOXEL_FREE(kMemTempAlloc, m_Pixels);
    }
    EncoderImage(const EncoderImage&) = delete;
    EncoderImage& operator=(const EncoderImage&) = delete;

    const ImageReference& View() const { return m_View; }

private:
    ImageReference m_View;
    std::uint8_t* m_Pixels = nullptr;
};

struct PNGWriteTarget
{
    ImageWriteFunction write;
    void* context;
};

void PNGWriteCallback(png_structp png, png_bytep data, png_size_t length)
{
    auto* target = static_cast<PNGWriteTarget*>(png_get_io_ptr(png));
    target->write(target->context, data, length);
}

void PNGFlushCallback(png_structp) {}

// Streams the compressor's output through one staging block; full blocks go to the writer, or are
// only counted when there is none.
struct JPEGWriterDestination
{
    jpeg_destination_mgr manager;
    JOCTET* block;
    std::int32_t blockSize;
    std::size_t pendingBytes;
    std::int32_t* runningTotal;
    std::int32_t discardedBlocks;
    void* context;
    ImageWriteFunction write;
};

void JPEGInitDestination(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<JPEGWriterDestination*>(compressor->dest);
    destination->manager.next_output_byte = destination->block;
    destination->manager.free_in_buffer = static_cast<std::size_t>(destination->blockSize);
    destination->pendingBytes = 0;
    destination->discardedBlocks = 0;
}

boolean JPEGEmptyOutputBuffer(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<JPEGWriterDestination*>(compressor->dest);
    if (destination->write != nullptr)
        destination->write(destination->context, destination->block, static_cast<std::size_t>(destination->blockSize));
    else
        ++destination->discardedBlocks;
    destination->manager.next_output_byte = destination->block;
    destination->manager.free_in_buffer = static_cast<std::size_t>(destination->blockSize);
    return TRUE;
}

void JPEGTermDestination(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<JPEGWriterDestination*>(compressor->dest);
    destination->pendingBytes = static_cast<std::size_t>(destination->blockSize) - destination->manager.free_in_buffer;
    if (destination->runningTotal != nullptr)
        *destination->runningTotal += static_cast<std::int32_t>(destination->pendingBytes);
}

void SetupJPEGWriterDestination(j_compress_ptr compressor, JOCTET* block, int blockSize, std::int32_t* runningTotal,
                                void* context, ImageWriteFunction write)
{
    if (compressor->dest == nullptr)
        compressor->dest = static_cast<jpeg_destination_mgr*>((*compressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(compressor), JPOOL_PERMANENT, sizeof(JPEGWriterDestination)));
    auto* destination = reinterpret_cast<JPEGWriterDestination*>(compressor->dest);
    destination->manager.init_destination = &JPEGInitDestination;
    destination->manager.empty_output_buffer = &JPEGEmptyOutputBuffer;
    destination->manager.term_destination = &JPEGTermDestination;
    destination->block = block;
    destination->blockSize = blockSize;
    destination->pendingBytes = 0;
    destination->runningTotal = runningTotal;
    destination->discardedBlocks = 0;
    destination->context = context;
    destination->write = write;
}

// The library's default error exit ends the process; this one logs and jumps back instead.
struct JPEGCompressError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JPEGCompressErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    ErrorString(message);
    std::longjmp(reinterpret_cast<JPEGCompressError*>(info->err)->jump, 1);
}

// Only trivially destructible locals live between setjmp and the library calls, so the jump skips
// no destructor.
bool CompressJPEG(jpeg_compress_struct& compressor, JPEGCompressError& error, const std::uint8_t* pixels, int width,
                  int height, int rowBytes, int quality, JOCTET* block, void* context, ImageWriteFunction write)
{
    compressor.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JPEGCompressErrorExit;
    if (setjmp(error.jump) != 0)
    {
        jpeg_destroy_compress(&compressor);
        return false;
    }
    jpeg_create_compress(&compressor);
    std::int32_t total = 0;
    SetupJPEGWriterDestination(&compressor, block, kJPEGBlockSize, &total, context, write);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, FALSE);
    jpeg_start_compress(&compressor, TRUE);
    for (int row = height - 1; row >= 0; --row)
    {
        JSAMPROW line = const_cast<JSAMPROW>(pixels + static_cast<std::intptr_t>(row) * rowBytes);
        jpeg_write_scanlines(&compressor, &line, 1);
    }
    jpeg_finish_compress(&compressor);
    const auto* destination = reinterpret_cast<const JPEGWriterDestination*>(compressor.dest);
    if (destination->pendingBytes != 0 && write != nullptr)
        write(context, block, destination->pendingBytes);
    jpeg_destroy_compress(&compressor);
    return true;
}

bool EncodeConverted(const ImageReference& source, dynamic_array<std::uint8_t>& output, TextureFormat target,
                     bool (*encode)(const ImageReference&, dynamic_array<std::uint8_t>&, int), int argument)
{
    const EncoderImage image(source, target);
    if (!image.View().IsValid())
        return false;
    return encode(image.View(), output, argument) && !output.empty();
}

bool WritePNGOfView(const ImageReference& image, dynamic_array<std::uint8_t>& output, int)
{
    output.reserve(4096);
    return WritePNGImage(image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(),
                         image.GetFormat(), &output, &AppendToByteArray);
}

bool WriteJPGOfView(const ImageReference& image, dynamic_array<std::uint8_t>& output, int quality)
{
    return WriteJPGImage(image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(), quality,
                         &output, &AppendToByteArray);
}

bool WriteEXROfView(const ImageReference& image, dynamic_array<std::uint8_t>& output, int flags)
{
    const int channels = image.GetFormat() == kTexFormatRGBAFloat ? 4 : 3;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    EXRHeader header;
    InitEXRHeader(&header);
    if ((flags & kEXRFlagCompressZIP) != 0)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_ZIP;
    else if ((flags & kEXRFlagCompressRLE) != 0)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_RLE;
    else if ((flags & kEXRFlagCompressPIZ) != 0)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_PIZ;
    else
        header.compression_type = TINYEXR_COMPRESSIONTYPE_NONE;

    // Channels in the order A, B, G, R (alphabetical, as readers expect); index c of the file is
    // source channel sourceChannel[c].
    static const char* const kNames[4] = {"A", "B", "G", "R"};
    const int firstName = 4 - channels;
    float* planes[4] = {};
    EXRChannelInfo infos[4];
    int pixelTypes[4];
    int requestedTypes[4];
    bool ok = true;
    for (int c = 0; c < channels; ++c)
    {
        planes[c] = static_cast<float*>(MOXEL_MALLOC_NULL(kMemTempAlloc, pixelCount * sizeof(float)));
        ok = ok && planes[c] != nullptr;
        std::memset(&infos[c], 0, sizeof infos[c]);
        std::snprintf(infos[c].name, sizeof infos[c].name, "%s", kNames[firstName + c]);
        pixelTypes[c] = TINYEXR_PIXELTYPE_FLOAT;
        requestedTypes[c] = (flags & kEXRFlagOutputAsFloat) != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
    }
    bool encoded = false;
    if (ok)
    {
        for (int y = 0; y < height; ++y)
        {
            const std::uint8_t* row = image.GetRowPtr(y);
            const std::size_t base = static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                {
                    // File channel c (A, B, G, R or B, G, R) is source channel channels - 1 - c.
                    planes[c][base + x] = LoadFloat(row, x * channels + (channels - 1 - c));
                }
        }
        EXRImage exr;
        InitEXRImage(&exr);
        exr.images = reinterpret_cast<unsigned char**>(planes);
        exr.width = width;
        exr.height = height;
        exr.num_channels = channels;
        header.num_channels = channels;
        header.channels = infos;
        header.pixel_types = pixelTypes;
        header.requested_pixel_types = requestedTypes;
        unsigned char* memory = nullptr;
        const char* error = nullptr;
        const std::size_t size = SaveEXRImageToMemory(&exr, &header, &memory, &error);
        if (size != 0 && memory != nullptr)
        {
            output.insert(output.begin(), memory, memory + size);
            encoded = !output.empty();
        }
        else if (error != nullptr)
            ErrorString(error);
        if (error != nullptr)
            FreeEXRErrorMessage(error);
        std::free(memory);
    }
    for (int c = 0; c < channels; ++c)
        if (planes[c] != nullptr)
            MOXEL_FREE(kMemTempAlloc, planes[c]);
    return encoded;
}

} // namespace

void AppendToByteArray(void* byteArray, const void* bytes, std::size_t count)
{
    auto& output = *static_cast<dynamic_array<std::uint8_t>*>(byteArray);
    const std::size_t needed = output.size() + count;
    if (needed > output.capacity())
    {
        const std::size_t grown = output.capacity() + output.capacity() / 2;
        output.reserve(grown > needed ? grown : needed);
    }
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    output.insert(output.end(), first, first + count);
}

bool WritePNGImage(const std::uint8_t* pixels, int width, int height, int rowBytes, TextureFormat format,
                   void* context, ImageWriteFunction write)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    PNGWriteTarget target{write, context};
    png_set_write_fn(png, &target, &PNGWriteCallback, &PNGFlushCallback);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, pixels + static_cast<std::intptr_t>(row) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteJPGImage(const std::uint8_t* pixels, int width, int height, int rowBytes, int quality, void* context,
                   ImageWriteFunction write)
{
    auto* block = static_cast<JOCTET*>(MOXEL_MALLOC_NULL(kMemMallocFree, kJPEGBlockSize));
    if (block == nullptr)
        return false;
    jpeg_compress_struct compressor{};
    JPEGCompressError error{};
    const bool ok = CompressJPEG(compressor, error, pixels, width, height, rowBytes, quality, block, context, write);
    MOXEL_FREE(kMemMallocFree, block);
    return ok;
}

bool EncodeImageToPNG(const ImageReference& source, dynamic_array<std::uint8_t>& output)
{
    const TextureFormat target = HasAlphaTextureFormat(source.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    return EncodeConverted(source, output, target, &WritePNGOfView, 0);
}

bool EncodeImageToJPG(const ImageReference& source, dynamic_array<std::uint8_t>& output, int quality)
{
    return EncodeConverted(source, output, kTexFormatRGB24, &WriteJPGOfView, quality);
}

bool EncodeImageToEXR(const ImageReference& source, dynamic_array<std::uint8_t>& output, int flags)
{
    const TextureFormat target = HasAlphaTextureFormat(source.GetFormat()) ? kTexFormatRGBAFloat : kTexFormatRGBFloat;
    return EncodeConverted(source, output, target, &WriteEXROfView, flags);
}

bool StoreImageAsPNGFile(const ImageReference& source, const core::string& path)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    if (!EncodeImageToPNG(source, buffer) || buffer.empty())
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}
