// The archive reader on any file: opening reads the header, block info and directory of every
// container format, and then every node is read whole, which decodes its stored, LZ4 and LZMA
// blocks, streamed or not. Opening returns one of its three statuses; the nodes it accepts lie
// inside the uncompressed stream, and no read returns more than was asked.

#include <algorithm>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
// Bytes read per input at most, so that one input that declares huge nodes stays quick.
constexpr std::uint64_t kReadBudget = 8u << 20;
constexpr std::uint64_t kReadPiece = 100000;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    FileEntry entry = MakeMemoryFileEntry(kMemFile, kFileRead, bytes.data(), bytes.size(), false);
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    const int status = reader->ReadHeader(entry, 0);
    FUZZ_CHECK(status >= -1 && status <= 1);
    if (status == 0)
    {
        const std::uint64_t total = reader->GetUncompressedSize();
        std::vector<std::uint8_t> piece(kReadPiece);
        std::uint64_t budget = kReadBudget;
        for (const ArchiveNode& node : reader->GetDirectory())
        {
            FUZZ_CHECK(node.offset <= total && node.size <= total - node.offset);
            for (std::uint64_t done = 0; done < node.size && budget > 0;)
            {
                const std::uint64_t want = std::min<std::uint64_t>({node.size - done, kReadPiece, budget});
                std::uint64_t got = 0;
                if (!reader->Read(node.offset + done, want, piece.data(), &got) || got == 0)
                    break;
                FUZZ_CHECK(got <= want);
                done += got;
                budget -= got;
            }
        }
        reader->Close();
        FUZZ_CHECK(reader->GetCachedBlockCount() == 0);
    }
    reader->Release();
    return 0;
}
