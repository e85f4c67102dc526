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
