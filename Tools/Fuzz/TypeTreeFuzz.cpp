// The stored forms of type trees on any bytes: the first byte picks the file format version (the
// blob form or the older recursive one) and the byte order. A tree read passes its shape checks,
// can be walked and dumped, and comes back equal through the blob writer and reader.

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeUtility.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
// Versions of both forms and of the recursive form's variants (the per-node index and meta flag).
constexpr int kFormatVersions[] = {5, 7, 9, 10, 11, 12, 17, 19};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const std::uint8_t choice = input.TakeByte();
    const int version = kFormatVersions[choice % std::size(kFormatVersions)];
    const bool swapped = (choice & 0x80) != 0;

    TypeTree tree;
    const std::uint8_t* cursor = input.Rest();
    const std::uint8_t* end = cursor + input.RestSize();
    if (!tree.ReadFromFile(cursor, end, version, swapped))
        return 0;
    FUZZ_CHECK(cursor >= input.Rest() && cursor <= end);
    FUZZ_CHECK(tree.IsValidStoredTree());

    core::string dump(kMemTempAlloc);
    DumpTypeTree(tree.Root(), dump, 0);
    FUZZ_CHECK(IsTypeTreeEqualWithIndexes(tree.Root(), tree.Root()));

    dynamic_array<std::uint8_t> blob(kMemTempAlloc);
    FUZZ_CHECK(tree.WriteBlob(blob, swapped));
    TypeTree reread;
    const std::uint8_t* blobCursor = blob.data();
    FUZZ_CHECK(reread.ReadFromFile(blobCursor, blob.data() + blob.size(), 17, swapped));
    FUZZ_CHECK(blobCursor == blob.data() + blob.size());
    FUZZ_CHECK(reread.GetNodeCount() == tree.GetNodeCount() && IsTypeTreeEqualWithIndexes(tree.Root(), reread.Root()));
    return 0;
}
