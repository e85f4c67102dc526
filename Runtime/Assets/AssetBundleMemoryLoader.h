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

    // Hands the bytes to the converter, finishes the stream on a background job and queues the
    // load with the preload manager, which finishes it on the main thread; the creator's reference
    // is kept. Without a background job queue the stream is finished on the calling thread.
    void LoadAsync(const void* data, std::uint64_t size);
    // Converts, opens and finishes the load on the calling (main) thread, reporting any error;
    // the pipeline's reference is dropped, the creator's is kept.
    void LoadSync(const void* data, std::uint64_t size);

protected:
    ~AssetBundleMemoryLoader() override = default;

private:
    static void FinishStreamJob(void* userData);
};
