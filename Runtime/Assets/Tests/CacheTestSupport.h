#pragma once
// Test support for the asset-bundle caches: a file system whose user cache folder is a scratch
// folder and whose free disk space can be set, the caching manager brought up on it, and small
// helpers that write version folders the way the cache lays them out.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/CachingManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Tests/Support/ScratchFolder.h"

namespace cachetest
{
// The local handler with the caching root in a scratch folder and a settable free disk space
// (-1 answers that the query failed).
class ScratchCacheHandler : public LocalFileSystemPosix
{
public:
    explicit ScratchCacheHandler(std::string root) : m_Root(std::move(root)) {}
    core::string GetUserCacheFolder() override { return core::string(m_Root.c_str()); }
    bool GetAvailableDiskSpace(const char*, std::uint64_t* bytes) override
    {
        const std::int64_t free = s_FreeDiskSpace.load();
        if (free < 0)
            return false;
        *bytes = static_cast<std::uint64_t>(free);
        return true;
    }

    static std::atomic<std::int64_t> s_FreeDiskSpace;

private:
    std::string m_Root;
};
inline std::atomic<std::int64_t> ScratchCacheHandler::s_FreeDiskSpace{-1};

class CacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        ASSERT_TRUE(m_Folder.MakeDirectory("root"));
        ScratchCacheHandler::s_FreeDiskSpace = -1;
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(ScratchCacheHandler, kMemFile, Root()),
                                   MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/")),
                  nullptr);
    }

    void TearDown() override
    {
        if (m_ManagerUp)
            GetCachingManager()->Clear();
        DestroyFileSystem();
    }

    // The process's manager, opened again over the scratch root with the default cache "game".
    CachingManager& Manager()
    {
        if (!m_ManagerUp)
        {
            GetCachingManager()->InitializeWithDefaultCache(core::string("game"));
            m_ManagerUp = true;
        }
        return *GetCachingManager();
    }

    static void WaitUntilReady(Cache& cache)
    {
        while (!cache.IsReady())
            Thread::Sleep(0.001);
    }

    std::string Root() const { return m_Folder / "root"; }
    std::string InRoot(const std::string& relative) const { return Root() + "/" + relative; }

    // A version folder bundle/hash in cache (relative to the root) with a "__data" of size bytes
    // and a version info file stamped with time (no info file for time < 0).
    std::string MakeVersion(const std::string& cache, const std::string& bundle, const std::string& hash,
                            size_t size, std::int64_t time)
    {
        const std::string folder = cache + "/" + bundle + "/" + hash;
        m_Folder.MakeDirectory("root/" + cache);
        m_Folder.MakeDirectory("root/" + cache + "/" + bundle);
        EXPECT_TRUE(m_Folder.MakeDirectory("root/" + folder));
        EXPECT_TRUE(m_Folder.MakeFile("root/" + folder + "/__data", std::string(size, 'd')));
        if (time >= 0)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "-1\n%lld\n1\n__data\n", static_cast<long long>(time));
            EXPECT_TRUE(m_Folder.MakeFile("root/" + folder + "/__info", text));
        }
        return InRoot(folder);
    }

    static bool Exists(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }

    static std::string ReadText(const std::string& path)
    {
        std::string text;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return text;
        char buffer[512];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof(buffer), file)) != 0)
            text.append(buffer, count);
        std::fclose(file);
        return text;
    }

    ScratchFolder m_Folder;
    bool m_ManagerUp = false;
};

// A hash whose 32-digit text starts with the given byte and is zero otherwise.
inline Hash128 HashOf(std::uint8_t first)
{
    const std::uint8_t bytes[16] = {first};
    return Hash128(bytes, sizeof(bytes));
}
} // namespace cachetest
