#pragma once
// AssetBundleFileLoader: loads a bundle from an archive that starts at an offset of a file. An
// archive that can be read in place is opened directly and never copied; one whose blocks are
// stream-compressed is read in pieces of at most kStreamChunkSize bytes through one buffer and
// converted on the calling thread. The bundle is named after the file in messages.

#include "Runtime/Assets/AssetBundleStreamLoader.h"

class AssetBundleFileLoader : public AssetBundleStreamLoader
{
public:
    static constexpr std::uint64_t kStreamChunkSize = 131072;

    explicit AssetBundleFileLoader(MemLabelIdentifier label);

    // Stores the path; the bundle takes the path's last component as its name.
    void SetPath(const core::string& path);
    const core::string& GetPath() const { return m_Path; }
    void SetOffset(std::uint64_t offset) { m_Offset = offset; }

    // Opens the archive on a background job, converting it on a second job when it cannot be read
    // in place, then queues the load with the preload manager, which finishes it on the main
    // thread; the creator's reference is kept. A cancelled load skips the remaining work. Without a
    // background job queue the jobs run on the calling thread.
    void LoadAsync();
    // Opens or converts the archive, then finishes the load on the calling (main) thread,
    // reporting any error; the pipeline's reference is dropped, the creator's is kept.
    void LoadSync();
    // Feeds the file from the offset on through the converter; a file that cannot be opened or
    // read records ReadFailed.
    bool LoadThroughStream();

protected:
    ~AssetBundleFileLoader() override = default;

private:
    static void OpenArchiveJob(void* userData);
    static void LoadThroughStreamJob(void* userData);

    core::string m_Path;
    std::uint64_t m_Offset;
};
