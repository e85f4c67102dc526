#pragma once
// Test support for the file helpers: a fixture that provides the process-wide file system over
// the local disk (creating it when no one has) and a fresh scratch folder checked with plain POSIX
// calls, and a "mem:/" handler that keeps files in memory and can be told to fail opens, closes
// or writes, or to claim that every name exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <list>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"

class MemoryTestHandler : public FileSystemHandler
{
public:
    explicit MemoryTestHandler(const char* prefix) : m_Prefix(prefix) {}

    std::map<std::string, std::string> files;
    int openCalls = 0;
    std::uint32_t lastOpenFlags = 0;
    bool failOpen = false;
    bool failClose = false;
    bool everythingExists = false;
    std::uint64_t writeLimit = UINT64_MAX; // a write takes at most this many bytes and still succeeds

    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override
    {
        ++openCalls;
        lastOpenFlags = flags;
        const std::string path = entry.path;
        const bool exists = files.count(path) != 0;
        if (failOpen || (mode == kFileRead && !exists))
        {
            entry.error = kFileErrorNotFound;
            return false;
        }
        if (mode == kFileWrite || !exists)
            files[path].clear();
        m_Open.push_back({path, mode == kFileAppend ? files[path].size() : 0});
        entry.nativeHandle = &m_Open.back();
        entry.error = kFileErrorNone;
        return true;
    }
    bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override
    {
        OpenFile* file = Handle(entry);
        if (file == nullptr)
            return false;
        file->position = offset;
        return Read(entry, size, buffer, bytesRead) || *bytesRead == 0;
    }
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override
    {
        OpenFile* file = Handle(entry);
        *bytesRead = 0;
        if (file == nullptr)
            return false;
        const std::string& data = files[file->path];
        if (file->position < data.size())
            *bytesRead = std::min<std::uint64_t>(size, data.size() - file->position);
        std::memcpy(buffer, data.data() + file->position, *bytesRead);
        file->position += *bytesRead;
        return *bytesRead != 0;
    }
    bool WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                 std::uint64_t* written) override
    {
        OpenFile* file = Handle(entry);
        if (file == nullptr)
            return false;
        file->position = offset;
        return Write(entry, size, data, written);
    }
    bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) override
    {
        OpenFile* file = Handle(entry);
        *written = 0;
        if (file == nullptr)
            return false;
        *written = std::min(size, writeLimit);
        std::string& contents = files[file->path];
        if (contents.size() < file->position + *written)
            contents.resize(file->position + *written);
        std::memcpy(contents.data() + file->position, data, *written);
        file->position += *written;
        return true;
    }
    bool Close(FileEntry& entry) override
    {
        OpenFile* file = Handle(entry);
        if (file == nullptr)
            return true;
        m_Open.remove_if([file](const OpenFile& open) { return &open == file; });
        entry.nativeHandle = nullptr;
        return !failClose;
    }
    bool Seek(FileEntry& entry, std::int64_t offset, FileOrigin) override
    {
        OpenFile* file = Handle(entry);
        if (file != nullptr)
            file->position = static_cast<std::uint64_t>(offset);
        return file != nullptr;
    }
    std::uint64_t Tell(FileEntry& entry) override
    {
        return Handle(entry) != nullptr ? Handle(entry)->position : 0;
    }
    bool Truncate(FileEntry& entry, std::uint64_t size) override
    {
        if (files.count(entry.path) == 0)
            return false;
        files[entry.path].resize(size);
        return true;
    }
    std::uint64_t Size(FileEntry& entry) override
    {
        const auto found = files.find(entry.path);
        return found != files.end() ? found->second.size() : 0;
    }
    bool ClaimsPath(const char* path) override
    {
        return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0;
    }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return ClaimsPath(path); }
    void BindEntry(FileEntry& entry) override
    {
        entry.owner = this;
        entry.io = this;
    }
    void ReleaseEntry(FileEntry&) override {}
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool CreateFile(FileEntry& entry) override
    {
        files[entry.path].clear();
        return true;
    }
    bool Delete(FileEntry& entry, bool) override { return files.erase(entry.path) != 0; }
    bool Move(FileEntry& source, FileEntry& destination) override
    {
        const auto found = files.find(source.path);
        if (found == files.end())
            return false;
        std::string contents = found->second;
        files.erase(found);
        files[destination.path] = contents;
        return true;
    }
    bool Enumerate(FileEntry&, dynamic_array<DirectoryEntry>&, bool, void*, std::uint32_t) override
    {
        return false;
    }
    bool Exists(FileEntry& entry) override { return everythingExists || files.count(entry.path) != 0; }

private:
    struct OpenFile
    {
        std::string path;
        std::uint64_t position;
    };
    OpenFile* Handle(FileEntry& entry) { return static_cast<OpenFile*>(entry.nativeHandle); }

    const char* m_Prefix;
    std::list<OpenFile> m_Open;
};

class LocalFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasFileSystem())
        {
            ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
            m_OwnsFileSystem = true;
        }
        m_PreviousCurrentDirectory = FileSystem::GetCurrentDirectory().c_str();
        char pattern[] = "/tmp/moxel-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // Readable by everyone, so a child process that drops its privileges can still reach it.
        ASSERT_EQ(chmod(m_Root.c_str(), 0755), 0);
    }

    void TearDown() override
    {
        if (m_MemoryMounted)
            GetFileSystem()->Unmount(&m_Memory);
        FileSystem::SetCurrentDirectory(m_PreviousCurrentDirectory.c_str());
        if (!m_Root.empty())
            nftw(m_Root.c_str(), &RemoveItem, 16, FTW_DEPTH | FTW_PHYS);
        if (m_OwnsFileSystem)
            DestroyFileSystem();
    }

    void MountMemory()
    {
        ASSERT_TRUE(GetFileSystem()->Mount(&m_Memory));
        m_MemoryMounted = true;
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }
    core::string At(const std::string& relative) const { return core::string(Path(relative).c_str()); }

    bool MakeFile(const std::string& relative, const std::string& contents = "") const
    {
        const int descriptor = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (descriptor < 0)
            return false;
        const bool ok =
            write(descriptor, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        return close(descriptor) == 0 && ok;
    }
    bool MakeFolder(const std::string& relative) const { return mkdir(Path(relative).c_str(), 0755) == 0; }
    // The file's bytes, or "<missing>".
    std::string Contents(const std::string& relative) const
    {
        const int descriptor = open(Path(relative).c_str(), O_RDONLY);
        if (descriptor < 0)
            return "<missing>";
        std::string bytes;
        char buffer[4096];
        for (ssize_t got; (got = read(descriptor, buffer, sizeof(buffer))) > 0;)
            bytes.append(buffer, static_cast<size_t>(got));
        close(descriptor);
        return bytes;
    }
    bool IsFolder(const std::string& relative) const
    {
        struct stat info;
        return stat(Path(relative).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    bool Exists(const std::string& relative) const
    {
        struct stat info;
        return lstat(Path(relative).c_str(), &info) == 0;
    }
    // The names in a folder, sorted.
    std::vector<std::string> Names(const std::string& relative) const
    {
        std::vector<std::string> names;
        if (DIR* directory = opendir(Path(relative).c_str()))
        {
            while (const dirent* item = readdir(directory))
                if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                    names.push_back(item->d_name);
            closedir(directory);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_Root;
    MemoryTestHandler m_Memory{"mem:/"};

private:
    static int RemoveItem(const char* path, const struct stat*, int type, struct FTW*)
    {
        return type == FTW_DP ? rmdir(path) : unlink(path);
    }

    bool m_OwnsFileSystem = false;
    bool m_MemoryMounted = false;
    std::string m_PreviousCurrentDirectory;
};

// Whether text is 32 lower-case hex digits.
inline bool IsGUIDText(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
