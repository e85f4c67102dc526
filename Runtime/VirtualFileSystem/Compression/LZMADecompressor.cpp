#include "Runtime/VirtualFileSystem/Compression/LZMADecompressor.h"

#include <lzma.h>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Smallest dictionary an LZMA decoder works with.
constexpr std::uint64_t kMinDictionarySize = 4096;
// Largest dictionary taken from a stream's header when its decoded size is not known: that of the
// strongest preset of the common encoders.
constexpr std::uint64_t kMaxDictionarySize = 64u << 20;

void* LZMAAllocate(void*, size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return AllocateWithLabel(count * size, 16, kMemFile, kAllocNullOnFailure, "", __LINE__);
}

void LZMAFree(void*, void* ptr)
{
    if (ptr != nullptr)
        FreeWithLabel(ptr, kMemFile);
}

const lzma_allocator kLZMAAllocator = {&LZMAAllocate, &LZMAFree, nullptr};

struct LZMAStreamState
{
    lzma_stream stream;
    std::uint64_t decodedSize;
    bool propertiesRead;
    bool ended; // the end marker was decoded
};

// Starts a raw LZMA1 decoder from the 5 property bytes. The dictionary is limited to the decoded
// size (0 when not known): a stream cannot refer back further than it reaches, and a forged header
// could otherwise ask for up to 4 GiB. An unknown size limits it to kMaxDictionarySize.
bool BeginRawDecoder(lzma_stream& stream, const std::uint8_t* properties, std::uint64_t decodedSize)
{
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], &kLZMAAllocator, properties, LZMADecompressor::kPropertiesSize) !=
        LZMA_OK)
        return false;
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    std::uint64_t limit = decodedSize != 0 && decodedSize < kMaxDictionarySize ? decodedSize : kMaxDictionarySize;
    if (limit < kMinDictionarySize)
        limit = kMinDictionarySize;
    if (options->dict_size > limit)
        options->dict_size = static_cast<std::uint32_t>(limit);
    if (options->dict_size < kMinDictionarySize)
        options->dict_size = static_cast<std::uint32_t>(kMinDictionarySize);
    stream.allocator = &kLZMAAllocator;
    const lzma_ret result = lzma_raw_decoder(&stream, filters);
    LZMAFree(nullptr, options);
    return result == LZMA_OK;
}
} // namespace

bool LZMADecompressor::DecompressBlock(const void* source, std::uint64_t* sourceSize, void* destination,
                                       std::uint64_t* destinationSize)
{
    if (*sourceSize < kPropertiesSize)
        return false;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(source);
    lzma_stream stream = LZMA_STREAM_INIT;
    // The capacity bounds what the block can decode to, an empty one included (the smallest
    // dictionary then).
    if (!BeginRawDecoder(stream, bytes, *destinationSize != 0 ? *destinationSize : 1))
    {
        lzma_end(&stream);
        return false;
    }
    stream.next_in = bytes + kPropertiesSize;
    stream.avail_in = static_cast<size_t>(*sourceSize - kPropertiesSize);
    stream.next_out = static_cast<std::uint8_t*>(destination);
    stream.avail_out = static_cast<size_t>(*destinationSize);
    const lzma_ret result = *destinationSize == 0 ? LZMA_OK : lzma_code(&stream, LZMA_RUN);
    // Success is a full destination or the end marker; anything else (input exhausted first, or
    // corrupt data) fails.
    const bool ok = result == LZMA_STREAM_END || (result == LZMA_OK && stream.avail_out == 0);
    if (ok)
    {
        *sourceSize = stream.total_in + kPropertiesSize;
        *destinationSize = stream.total_out;
    }
    lzma_end(&stream);
    return ok;
}

bool LZMADecompressor::CreateStreamState(void** state, std::uint64_t decodedSize)
{
    LZMAStreamState* streamState = static_cast<LZMAStreamState*>(*state);
    if (streamState == nullptr)
    {
        streamState = MOXEL_NEW(LZMAStreamState, kMemFile);
        if (streamState == nullptr)
            return false;
        *state = streamState;
    }
    else if (streamState->propertiesRead)
        lzma_end(&streamState->stream);
    streamState->stream = LZMA_STREAM_INIT;
    streamState->decodedSize = decodedSize;
    streamState->propertiesRead = false;
    streamState->ended = false;
    return true;
}

void LZMADecompressor::DestroyStreamState(void* state)
{
    LZMAStreamState* streamState = static_cast<LZMAStreamState*>(state);
    if (streamState == nullptr)
        return;
    if (streamState->propertiesRead)
        lzma_end(&streamState->stream);
    MOXEL_DELETE(streamState, kMemFile);
}

bool LZMADecompressor::DecompressStream(void* state, const void* source, std::uint64_t* sourceSize,
                                        void* destination, std::uint64_t* destinationSize, bool finish)
{
    LZMAStreamState* streamState = static_cast<LZMAStreamState*>(state);
    if (streamState == nullptr)
        return false;
    const std::uint8_t* input = static_cast<const std::uint8_t*>(source);
    std::uint64_t consumed = 0;
    if (!streamState->propertiesRead)
    {
        if (*sourceSize < kPropertiesSize)
            return false;
        if (!BeginRawDecoder(streamState->stream, input, streamState->decodedSize))
        {
            lzma_end(&streamState->stream);
            streamState->stream = LZMA_STREAM_INIT;
            return false;
        }
        streamState->propertiesRead = true;
        consumed = kPropertiesSize;
    }

    lzma_stream& stream = streamState->stream;
    stream.next_in = input + consumed;
    stream.avail_in = static_cast<size_t>(*sourceSize - consumed);
    stream.next_out = static_cast<std::uint8_t*>(destination);
    stream.avail_out = static_cast<size_t>(*destinationSize);
    if (!streamState->ended && stream.avail_out != 0)
    {
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        if (result == LZMA_STREAM_END)
            streamState->ended = true;
        else if (result != LZMA_OK && result != LZMA_BUF_ERROR)
            return false;
    }
    const std::uint64_t produced = *destinationSize - stream.avail_out;
    consumed += (*sourceSize - consumed) - stream.avail_in;
    // The last input of the stream must fill the destination unless the end marker came first.
    if (finish && !streamState->ended && stream.avail_out != 0 && stream.avail_in == 0)
        return false;
    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}
