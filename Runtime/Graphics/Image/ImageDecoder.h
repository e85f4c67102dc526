#pragma once
// Decoders of PNG (libpng) and JPEG (libjpeg-turbo) images held in memory, one per decode: opened
// on the bytes (which reads the header and so the size), then decoded once into a destination the
// caller sized from that header. Any library error marks the decoder failed; every later step does
// nothing then. Decoded images are RGB24, RGBA32, ARGB32 or BGRA32 (JPEG also BGR24).

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"

class ImageDecoder
{
public:
    // Gives up to count bytes; fewer means the data ended.
    using ReadFunction = std::size_t (*)(void* context, void* destination, std::size_t count);

    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Null data marks the decoder failed; else reads the header from the bytes.
    void OpenMemory(const void* data, std::size_t size);
    // rowBytes apart; with flip the file's first row goes to the last destination row.
    virtual void Decode(std::uint8_t* destination, int rowBytes, bool flip, TextureFormat format) = 0;

    bool IsFailed() const { return m_Failed; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    struct Reader
    {
        void* context;
        ReadFunction read;
    };

protected:
    virtual void ReadHeader() = 0;
    void MarkFailed();

    Reader m_Reader{nullptr, nullptr};
    bool m_Failed = false;
    int m_Width = 0;
    int m_Height = 0;

private:
    struct MemorySource
    {
        const std::uint8_t* data;
        std::size_t remaining;
    };
    static std::size_t ReadFromMemory(void* source, void* destination, std::size_t count);

    MemorySource m_Memory{nullptr, 0};
};

struct png_struct_def;
struct png_info_def;

class PNGImageDecoder final : public ImageDecoder
{
public:
    ~PNGImageDecoder() override { Release(); }
    void Decode(std::uint8_t* destination, int rowBytes, bool flip, TextureFormat format) override;
    // Without it damaged chunk checksums are ignored (as browsers do).
    void SetStrictCRC(bool strict) { m_StrictCRC = strict; }

private:
    void ReadHeader() override;
    void Release();
    void Fail();

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    std::uint8_t** m_Rows = nullptr;
    bool m_StrictCRC = false;
};

struct jpeg_decompress_struct;
struct JPEGDecoderError;

class JPEGImageDecoder final : public ImageDecoder
{
public:
    ~JPEGImageDecoder() override { Release(); }
    void Decode(std::uint8_t* destination, int rowBytes, bool flip, TextureFormat format) override;

private:
    void ReadHeader() override;
    void Release();
    void Fail();

    jpeg_decompress_struct* m_Decompressor = nullptr;
    JPEGDecoderError* m_Error = nullptr;
};

// Largest side a decoder accepts: that of the largest texture.
constexpr int kMaxDecodedImageSide = 16384;
