#pragma once
// LZMA decoding of archive blocks. A block is the 5-byte LZMA properties header (one byte packing
// lc, lp and pb, then the dictionary size as u32 little-endian) followed by a raw LZMA stream,
// with no size field; the end-of-stream marker is optional because the caller knows the decoded
// size. Stateless and shareable between threads; stream states are separate objects.
// Every buffer of the decoder is allocated under the label File.

#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"

class LZMADecompressor : public Decompressor
{
public:
    static constexpr std::uint64_t kPropertiesSize = 5;

    int GetCompressionType() const override { return kCompressionLZMA; }
    // Decodes until the destination is full or the stream's end marker; input that runs out
    // before that fails. *sourceSize returns the consumed bytes, the properties included.
    bool DecompressBlock(const void* source, std::uint64_t* sourceSize, void* destination,
                         std::uint64_t* destinationSize) override;

    // The properties are read from the first 5 bytes that DecompressStream is given.
    bool CreateStreamState(void** state, std::uint64_t decodedSize) override;
    void DestroyStreamState(void* state) override;
    bool DecompressStream(void* state, const void* source, std::uint64_t* sourceSize, void* destination,
                          std::uint64_t* destinationSize, bool finish) override;
};
