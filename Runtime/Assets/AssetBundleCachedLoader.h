#pragma once
// AssetBundleCachedLoader: a stream loader that first looks for the bundle in the asset-bundle
// caches. A cached version (by source name or cache name, and hash) is opened in place; otherwise
// the loader waits for its creator to feed the downloaded bytes, which are then written into the
// current cache and recorded there.
//
// Contract: the creator sets the cache name, hash, source name and expected CRC before loading,
// on the main thread. A found version stays marked in use in its cache until the caching manager
// is told to unlock its folder (when the bundle is unloaded).

#include "Runtime/Assets/AssetBundleStreamLoader.h"
#include "Runtime/Utilities/Hash128.h"

class AssetBundleCachedLoader : public AssetBundleStreamLoader
{
public:
    // name is the bundle's name in messages (the download address).
    AssetBundleCachedLoader(MemLabelIdentifier label, const core::string& name);

    void SetCacheName(const core::string& name) { m_CacheName = name; }
    void SetHash(const Hash128& hash) { m_Hash = hash; }
    void SetSourceName(const core::string& name) { m_SourceName = name; }

    // Names the cache entry and looks it up on the calling thread. When it is found the load is
    // finished and the pipeline's reference dropped; false means the bytes must be fed.
    bool LoadSync();
    bool LoadFromCache() override;

protected:
    ~AssetBundleCachedLoader() override = default;

private:
    core::string m_CacheName;
    Hash128 m_Hash;
    core::string m_SourceName;
};
