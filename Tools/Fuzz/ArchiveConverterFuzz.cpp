// The archive converter on any download: the bytes arrive in pieces of a size the first input byte
// picks, and once the header is read the listener asks for an LZ4 recompression or an uncompressed
// copy (the second byte). The conversion finishes or fails without reading or writing outside its
// buffers; a finished recompression is an archive the reader opens, with the source directory's
// nodes at their sizes.

#include <algorithm>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveConverter.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
struct StartingListener : ArchiveConverterListener
{
    std::string path;
    int target = kCompressionLZ4;
    bool started = false;
    bool recompressing = false;

    bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        recompressing = converter.NeedsConversion(target);
        // Small chunks, so that a few KiB of input make several output blocks.
        started = converter.Start(path.c_str(), target, 4096);
        return true;
    }
    bool OnDirectoryRead(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        return converter.GetSourceDirectory() != nullptr;
    }
};

// The written archive holds the source directory's nodes at their sizes.
void CheckOutput(const std::string& path, const ArchiveDirectory& source)
{
    FileEntry entry(path.c_str());
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    FUZZ_CHECK(reader->ReadHeader(entry, 0) == 0);
    const ArchiveDirectory& written = reader->GetDirectory();
    FUZZ_CHECK(written.size() == source.size());
    for (size_t i = 0; i < written.size(); ++i)
        FUZZ_CHECK(written[i].size == source[i].size);
    reader->Close();
    reader->Release();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(fuzz::Scratch().IsValid());
    FUZZ_CHECK(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const size_t piece = 1 + static_cast<size_t>(input.TakeByte()) * 61;
    StartingListener listener;
    listener.path = fuzz::Scratch() / "converted.archive";
    listener.target = (input.TakeByte() & 1) != 0 ? kCompressionNone : kCompressionLZ4;

    ArchiveConverter* converter = MOXEL_NEW(ArchiveConverter, kMemFile, &listener, false);
    int status = 0;
    for (size_t at = 0; at < input.RestSize() && status != -1; at += piece)
    {
        status = converter->Feed(input.Rest() + at, std::min(piece, input.RestSize() - at));
        FUZZ_CHECK(status >= -1 && status <= 1);
    }
    const bool finished = status != -1 && converter->Finish(nullptr);
    if (finished && listener.started && listener.recompressing && converter->GetSourceDirectory() != nullptr)
        CheckOutput(listener.path, *converter->GetSourceDirectory());
    MOXEL_DELETE(converter, kMemFile);
    return 0;
}
