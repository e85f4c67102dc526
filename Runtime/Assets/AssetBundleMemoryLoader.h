#pragma once
// AssetBundleMemoryLoader: loads a bundle whose archive a caller holds in memory as one byte
// array. The whole array goes to the archive converter in one piece (the converter copies it, so
// the array need not outlive the call), converted on the converter's own thread; the bundle is
// named "Memory" in messages.

#include "Runtime/Assets/AssetBundleStreamLoader.h"

class AssetBundleMemoryLoader : public AssetBundleStreamLoader
{
public:
    explicit AssetBundleMemoryLoader(MemLabelIdentifier label);

    // Converts, opens and finishes the load on the calling (main) thread, reporting any error;
    // the pipeline's reference is dropped, the creator's is kept.
    void LoadSync(const void* data, std::uint64_t size);

protected:
    ~AssetBundleMemoryLoader() override = default;
};
