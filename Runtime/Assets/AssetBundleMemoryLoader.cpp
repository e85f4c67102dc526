#include "Runtime/Assets/AssetBundleMemoryLoader.h"

AssetBundleMemoryLoader::AssetBundleMemoryLoader(MemLabelIdentifier label) : AssetBundleStreamLoader(label)
{
    m_BundleName = "Memory";
    m_ConvertOnOwnThread = true;
}

void AssetBundleMemoryLoader::LoadSync(const void* data, std::uint64_t size)
{
    if (Feed(data, size))
        FinishStream();
    FinishAndRelease();
}

void AssetBundleMemoryLoader::LoadAsync(const void* data, std::uint64_t size)
{
    if (!Feed(data, size))
    {
        // Integration reports the recorded failure.
        QueueAndRelease();
        return;
    }
    RunInBackground(&FinishStreamJob, this);
}

void AssetBundleMemoryLoader::FinishStreamJob(void* userData)
{
    AssetBundleMemoryLoader* loader = static_cast<AssetBundleMemoryLoader*>(userData);
    if (!loader->IsCancelled())
        loader->FinishStream();
    loader->QueueAndRelease();
}
