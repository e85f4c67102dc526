// The asset bundle manifest on any stored bytes: the first byte picks the stream reader, the
// byte-swapped one or the safe reader over the manifest's own layout. Whatever was read, every
// query on every stored name ends, and the dependency walk names no bundle twice, so it lists no
// more bundles than the manifest knows.

#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Tools/Fuzz/FuzzObjectModel.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
TypeTree* s_ManifestLayout = nullptr;

void Read(AssetBundleManifest& manifest, int reader, const dynamic_array<std::uint8_t>& bytes)
{
    MemoryBufferCacheReader cacher(bytes);
    if (reader == 0)
    {
        StreamReadTransfer transfer;
        transfer.SetupRead(kNoTransferFlags, manifest.GetMemoryLabel());
        transfer.Bind(cacher, 0, bytes.size());
        manifest.VirtualTransferStreamRead(transfer);
        transfer.EndRead();
    }
    else if (reader == 1)
    {
        SwappedStreamReadTransfer transfer;
        transfer.SetupRead(kTransferSwapEndianess, manifest.GetMemoryLabel());
        transfer.Bind(cacher, 0, bytes.size());
        manifest.VirtualTransferSwappedRead(transfer);
        transfer.EndRead();
    }
    else
    {
        SafeReadTransfer transfer;
        if (transfer.BeginObject(s_ManifestLayout->Root(), 0, bytes.size(), kNoTransferFlags,
                                 manifest.GetMemoryLabel()))
        {
            transfer.Bind(cacher);
            SafeReadObject(manifest, transfer);
        }
        transfer.EndRead();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(fuzz::StartObjectModel());
    Object* manifest = ProduceObject(TypeOf<AssetBundleManifest>(), 0, kMemBaseObject, kCreateObjectDefault);
    FUZZ_CHECK(manifest != nullptr);
    s_ManifestLayout = MOXEL_NEW(TypeTree, kMemTypeTree, kMemTypeTree);
    FUZZ_CHECK(GenerateTypeTree(*manifest, *s_ManifestLayout, kNoTransferFlags));
    DeleteObject(manifest);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const int reader = input.TakeByte() % 3;
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    bytes.assign(input.Rest(), input.Rest() + input.RestSize());

    auto* manifest = static_cast<AssetBundleManifest*>(
        ProduceObject(TypeOf<AssetBundleManifest>(), 0, kMemBaseObject, kCreateObjectDefault));
    FUZZ_CHECK(manifest != nullptr);
    Read(*manifest, reader, bytes);

    AssetBundleManifest::NameList names(kMemTempAlloc);
    manifest->GetAllAssetBundles(names);
    AssetBundleManifest::NameList withVariant(kMemTempAlloc);
    manifest->GetAllAssetBundlesWithVariant(withVariant);
    for (const core::string& name : names)
    {
        manifest->GetAssetBundleIndex(name);
        manifest->GetAssetBundleHash(name);
        AssetBundleManifest::NameList direct(kMemTempAlloc);
        manifest->GetDirectDependencies(name, direct);
        AssetBundleManifest::NameList all(kMemTempAlloc);
        manifest->GetAllDependencies(name, all);
        FUZZ_CHECK(all.size() <= manifest->GetAssetBundleInfos().size() + manifest->GetAssetBundleNames().size());
    }
    DeleteObject(manifest);
    return 0;
}
