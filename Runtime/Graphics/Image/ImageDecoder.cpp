#include "Runtime/Graphics/Image/ImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Logging/LogAssert.h"

void ImageDecoder::OpenMemory(const void* data, std::size_t size)
{
    if (data == nullptr)
    {
        MarkFailed();
        return;
    }
    m_Memory = MemorySource{static_cast<const std::uint8_t*>(data), size};
    m_Reader = Reader{&m_Memory, &ReadFromMemory};
    ReadHeader();
}

std::size_t ImageDecoder::ReadFromMemory(void* source, void* destination, std::size_t count)
{
    auto* memory = static_cast<MemorySource*>(source);
    const std::size_t taken = count < memory->remaining ? count : memory->remaining;
    std::memcpy(destination, memory->data, taken);
    memory->data += taken;
    memory->remaining -= taken;
    return taken;
}

void ImageDecoder::MarkFailed()
{
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
}

// PNG ----------------------------------------------------------------------------------------

namespace
{
void PNGReadCallback(png_structp png, png_bytep destination, png_size_t count)
{
    const auto* reader = static_cast<const ImageDecoder::Reader*>(png_get_io_ptr(png));
    if (reader->read(reader->context, destination, count) < count)
        png_error(png, "Read Error");
}

void PNGIgnoreWarning(png_structp, png_const_charp) {}
} // namespace

void PNGImageDecoder::Release()
{
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
    delete[] m_Rows;
    m_Rows = nullptr;
}

void PNGImageDecoder::Fail()
{
    MarkFailed();
    Release();
}

// Between setjmp and the library calls only trivially destructible locals live, so a long jump
// from a libpng error skips no destructor; the row table is a member for the same reason.
void PNGImageDecoder::ReadHeader()
{
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &PNGIgnoreWarning);
    if (m_Png != nullptr)
        m_Info = png_create_info_struct(m_Png);
    if (m_Png == nullptr || m_Info == nullptr)
    {
        Fail();
        return;
    }
    if (setjmp(png_jmpbuf(m_Png)) != 0)
    {
        Fail();
        return;
    }
    // A few bytes can declare any size: the header itself is refused beyond the largest texture,
    // and no single chunk may ask for more than the pixels could need.
    png_set_user_limits(m_Png, kMaxDecodedImageSide, kMaxDecodedImageSide);
    png_set_chunk_malloc_max(m_Png, 64u << 20);
    png_set_read_fn(m_Png, &m_Reader, &PNGReadCallback);
    png_read_info(m_Png, m_Info);
    m_Width = static_cast<int>(png_get_image_width(m_Png, m_Info));
    m_Height = static_cast<int>(png_get_image_height(m_Png, m_Info));
}

void PNGImageDecoder::Decode(std::uint8_t* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed)
        return;
    if (setjmp(png_jmpbuf(m_Png)) != 0)
    {
        Fail();
        return;
    }
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(m_Png, m_Info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const bool hasTransparency = png_get_valid(m_Png, m_Info, PNG_INFO_tRNS) != 0;
    // Transparency becomes an alpha channel, so no filler is added then.
    const bool addAlpha = !hasAlpha && !hasTransparency;
    switch (format)
    {
    case kTexFormatARGB32:
        if (addAlpha)
            png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(m_Png);
        break;
    case 14: // BGRA 32 bit
        png_set_bgr(m_Png);
        if (addAlpha)
            png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_AFTER);
        break;
    case kTexFormatRGBA32:
        if (addAlpha)
            png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_AFTER);
        break;
    default: Fail(); return;
    }
    png_set_strip_16(m_Png);
    png_set_packing(m_Png);
    if (!m_StrictCRC)
        png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(m_Png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand(m_Png);
    if (hasTransparency)
        png_set_expand(m_Png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_Png);
    double fileGamma = 0.0;
    if (png_get_gAMA(m_Png, m_Info, &fileGamma) != 0)
        png_set_gamma(m_Png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(m_Png);
    png_read_update_info(m_Png, m_Info);
    // The transformed rows must fit the destination's rows.
    if (png_get_rowbytes(m_Png, m_Info) > static_cast<png_size_t>(rowBytes))
    {
        Fail();
        return;
    }
    m_Rows = new (std::nothrow) std::uint8_t*[height];
    if (m_Rows == nullptr)
    {
        Fail();
        return;
    }
    for (png_uint_32 i = 0; i < height; ++i)
    {
        const std::size_t row = flip ? height - 1 - i : i;
        m_Rows[i] = destination + row * static_cast<std::size_t>(rowBytes);
    }
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(m_Png, m_Rows, nullptr, height);
    delete[] m_Rows;
    m_Rows = nullptr;
    png_read_end(m_Png, nullptr);
}

// JPEG ---------------------------------------------------------------------------------------

struct JPEGDecoderError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

namespace
{
constexpr std::size_t kJPEGReadBlock = 65536;

struct JPEGReaderSource
{
    jpeg_source_mgr manager;
    const ImageDecoder::Reader* reader;
    JOCTET buffer[kJPEGReadBlock + 2];
};

// The library's default exit ends the process; this one reports and jumps back to the decoder.
void JPEGErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    ErrorString(message);
    std::longjmp(reinterpret_cast<JPEGDecoderError*>(info->err)->jump, 1);
}

// Warnings of damaged data are the library's business; the decode goes on.
void JPEGQuietMessage(j_common_ptr) {}

void JPEGInitSource(j_decompress_ptr) {}
void JPEGTermSource(j_decompress_ptr) {}

boolean JPEGFillInputBuffer(j_decompress_ptr decompressor)
{
    auto* source = reinterpret_cast<JPEGReaderSource*>(decompressor->src);
    std::size_t got = source->reader->read(source->reader->context, source->buffer, kJPEGReadBlock);
    if (got < kJPEGReadBlock)
    {
        // The data ended: an end-of-image marker lets the library finish what it has.
        source->buffer[got++] = 0xFF;
        source->buffer[got++] = JPEG_EOI;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

void JPEGSkipInputData(j_decompress_ptr decompressor, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<JPEGReaderSource*>(decompressor->src);
    std::size_t remaining = static_cast<std::size_t>(count);
    while (remaining > source->manager.bytes_in_buffer)
    {
        remaining -= source->manager.bytes_in_buffer;
        JPEGFillInputBuffer(decompressor);
    }
    source->manager.next_input_byte += remaining;
    source->manager.bytes_in_buffer -= remaining;
}

void SetupJPEGReaderSource(j_decompress_ptr decompressor, const ImageDecoder::Reader* reader)
{
    if (decompressor->src == nullptr)
        decompressor->src = static_cast<jpeg_source_mgr*>((*decompressor->mem->alloc_large)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(JPEGReaderSource)));
    auto* source = reinterpret_cast<JPEGReaderSource*>(decompressor->src);
    source->manager.init_source = &JPEGInitSource;
    source->manager.fill_input_buffer = &JPEGFillInputBuffer;
    source->manager.skip_input_data = &JPEGSkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JPEGTermSource;
    source->reader = reader;
    JPEGFillInputBuffer(decompressor);
}

bool JPEGColourSpace(TextureFormat format, J_COLOR_SPACE& space)
{
    switch (format)
    {
    case kTexFormatRGB24: space = JCS_RGB; return true;
    case kTexFormatRGBA32: space = JCS_EXT_RGBA; return true;
    case kTexFormatARGB32: space = JCS_EXT_ARGB; return true;
    case 8: space = JCS_EXT_BGR; return true;
    case 14: space = JCS_EXT_BGRA; return true;
    default: return false;
    }
}
} // namespace

void JPEGImageDecoder::Release()
{
    if (m_Decompressor != nullptr)
    {
        jpeg_destroy_decompress(m_Decompressor);
        delete m_Decompressor;
    }
    delete m_Error;
    m_Decompressor = nullptr;
    m_Error = nullptr;
}

void JPEGImageDecoder::Fail()
{
    MarkFailed();
    Release();
}

void JPEGImageDecoder::ReadHeader()
{
    m_Decompressor = new (std::nothrow) jpeg_decompress_struct{};
    m_Error = new (std::nothrow) JPEGDecoderError{};
    if (m_Decompressor == nullptr || m_Error == nullptr)
    {
        Fail();
        return;
    }
    m_Decompressor->err = jpeg_std_error(&m_Error->manager);
    m_Error->manager.error_exit = &JPEGErrorExit;
    m_Error->manager.output_message = &JPEGQuietMessage;
    if (setjmp(m_Error->jump) != 0)
    {
        Fail();
        return;
    }
    jpeg_create_decompress(m_Decompressor);
    SetupJPEGReaderSource(m_Decompressor, &m_Reader);
    const int status = jpeg_read_header(m_Decompressor, TRUE);
    m_Width = static_cast<int>(m_Decompressor->image_width);
    m_Height = static_cast<int>(m_Decompressor->image_height);
    if (status != JPEG_HEADER_OK || m_Height == 0)
        Fail();
}

void JPEGImageDecoder::Decode(std::uint8_t* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed)
        return;
    if (setjmp(m_Error->jump) != 0)
    {
        Fail();
        return;
    }
    J_COLOR_SPACE space = JCS_RGB;
    if (!JPEGColourSpace(format, space))
    {
        Fail();
        return;
    }
    m_Decompressor->out_color_space = space;
    if (!jpeg_start_decompress(m_Decompressor) ||
        m_Decompressor->output_width * static_cast<std::size_t>(m_Decompressor->output_components) >
            static_cast<std::size_t>(rowBytes) ||
        m_Decompressor->output_height != static_cast<JDIMENSION>(m_Height))
    {
        Fail();
        return;
    }
    while (m_Decompressor->output_scanline < m_Decompressor->output_height)
    {
        const std::size_t k = m_Decompressor->output_scanline;
        const std::size_t row = flip ? static_cast<std::size_t>(m_Height) - 1 - k : k;
        JSAMPROW line = destination + row * static_cast<std::size_t>(rowBytes);
        jpeg_read_scanlines(m_Decompressor, &line, 1);
    }
    jpeg_finish_decompress(m_Decompressor);
    Release();
}
