#pragma once
// Test handlers for the virtual file system: an in-memory handler that claims paths with a given
// prefix and records what the file system asks of it, and a local handler built on it that
// serves every path. Files are kept as byte strings; an open file's native handle is an
// OpenFile record owned by the handler. Every recorded list is guarded, so any thread may bind.

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

template <class Base>
class RecordingHandlerT : public Base
{
public:
    struct OpenFile
    {
        std::string* data;
        std::uint64_t position;
    };

    explicit RecordingHandlerT(std::string prefix, bool* destroyed = nullptr)
        : m_Prefix(std::move(prefix)), m_Destroyed(destroyed)
    {
    }
    ~RecordingHandlerT() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }

    // Recorded calls.
    int binds = 0;
    int releases = 0;
    int closesWithHandle = 0;
    int closesWithoutHandle = 0;
    std::vector<std::string> claimedPaths;
    std::vector<std::string> createdDirectories;
    std::vector<std::string> deleted; // path, then "(recursive)" when recursive
    std::vector<std::string> enumerated;
    std::vector<std::uint64_t> enumerateContexts;
    std::vector<std::pair<std::string, std::string>> moves;
    bool createDirectoryResult = false;
    bool lockResult = true;
    std::map<std::string, std::string> files;

    bool ClaimsPath(const char* path) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        claimedPaths.push_back(path);
        return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override
    {
        return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    void BindEntry(FileEntry& entry) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++binds;
        entry.owner = this;
        entry.io = this;
    }
    void ReleaseEntry(FileEntry&) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++releases;
    }
    const char* GetName() override { return m_Prefix.c_str(); }

    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t) override
    {
        auto it = files.find(entry.path);
        if (it == files.end())
        {
            if (mode == kFileRead)
            {
                entry.error = kFileErrorNotFound;
                return false;
            }
            it = files.emplace(entry.path, std::string()).first;
        }
        if (mode == kFileWrite)
            it->second.clear();
        m_Open.push_back(
            std::make_unique<OpenFile>(OpenFile{&it->second, mode == kFileAppend ? it->second.size() : 0}));
        entry.nativeHandle = m_Open.back().get();
        return true;
    }
    bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override
    {
        if (!Seek(entry, static_cast<std::int64_t>(offset), kFileBegin))
            return false;
        return Read(entry, size, buffer, bytesRead);
    }
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override
    {
        OpenFile* file = static_cast<OpenFile*>(entry.nativeHandle);
        if (file == nullptr)
            return false;
        const std::uint64_t available = file->data->size() - file->position;
        const std::uint64_t count = size < available ? size : available;
        std::memcpy(buffer, file->data->data() + file->position, count);
        file->position += count;
        *bytesRead = count;
        return count > 0;
    }
    bool WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                 std::uint64_t* written) override
    {
        if (!Seek(entry, static_cast<std::int64_t>(offset), kFileBegin))
            return false;
        return Write(entry, size, data, written);
    }
    bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) override
    {
        OpenFile* file = static_cast<OpenFile*>(entry.nativeHandle);
        if (file == nullptr)
            return false;
        if (file->data->size() < file->position + size)
            file->data->resize(file->position + size);
        std::memcpy(file->data->data() + file->position, data, size);
        file->position += size;
        *written = size;
        return true;
    }
    bool Close(FileEntry& entry) override
    {
        if (entry.nativeHandle == nullptr)
        {
            ++closesWithoutHandle;
            return true;
        }
        ++closesWithHandle;
        entry.nativeHandle = nullptr;
        return true;
    }
    bool Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin) override
    {
        OpenFile* file = static_cast<OpenFile*>(entry.nativeHandle);
        if (file == nullptr)
            return false;
        const std::int64_t base = origin == kFileBegin     ? 0
                                  : origin == kFileCurrent ? static_cast<std::int64_t>(file->position)
                                                           : static_cast<std::int64_t>(file->data->size());
        if (base + offset < 0 || base + offset > static_cast<std::int64_t>(file->data->size()))
            return false;
        file->position = static_cast<std::uint64_t>(base + offset);
        return true;
    }
    std::uint64_t Tell(FileEntry& entry) override
    {
        OpenFile* file = static_cast<OpenFile*>(entry.nativeHandle);
        return file != nullptr ? file->position : 0;
    }
    bool Truncate(FileEntry& entry, std::uint64_t size) override
    {
        OpenFile* file = static_cast<OpenFile*>(entry.nativeHandle);
        if (file == nullptr)
            return false;
        file->data->resize(size);
        return true;
    }
    std::uint64_t Size(FileEntry& entry) override
    {
        auto it = files.find(entry.path);
        return it != files.end() ? it->second.size() : 0;
    }

    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry& entry) override
    {
        createdDirectories.push_back(entry.path);
        return createDirectoryResult;
    }
    bool Delete(FileEntry& entry, bool recursive) override
    {
        deleted.push_back(std::string(entry.path) + (recursive ? "(recursive)" : ""));
        return files.erase(entry.path) > 0;
    }
    bool Lock(FileEntry& entry, FileLockMode) override
    {
        if (!lockResult)
            return false;
        entry.nativeHandle = &m_LockHandle;
        return true;
    }
    bool Move(FileEntry& source, FileEntry& destination) override
    {
        moves.emplace_back(source.path, destination.path);
        return true;
    }
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool, void* context,
                   std::uint32_t) override
    {
        enumerated.push_back(entry.path);
        enumerateContexts.push_back(*static_cast<std::uint64_t*>(context));
        for (const auto& file : files)
        {
            DirectoryEntry item = {};
            std::snprintf(item.path, sizeof(item.path), "%s", file.first.c_str());
            out.push_back(item);
        }
        return true;
    }
    bool Exists(FileEntry& entry) override { return files.count(entry.path) > 0; }

private:
    std::string m_Prefix;
    bool* m_Destroyed;
    std::mutex m_Mutex;
    std::vector<std::unique_ptr<OpenFile>> m_Open;
    int m_LockHandle = 0;
};

using RecordingHandler = RecordingHandlerT<FileSystemHandler>;

class RecordingLocalHandler : public RecordingHandlerT<LocalFileSystemHandler>
{
public:
    explicit RecordingLocalHandler(bool* destroyed = nullptr) : RecordingHandlerT("", destroyed) {}

    // The base class's local behaviour, not the recording handler's prefix test.
    core::string ToAbsolute(const char* path) override { return LocalFileSystemHandler::ToAbsolute(path); }
    bool IsAbsolute(const char* path) override { return LocalFileSystemHandler::IsAbsolute(path); }
    const char* GetName() override { return LocalFileSystemHandler::GetName(); }

    core::string GetApplicationFolder() override { return FileSystem::GetStoredApplicationFolder(); }
    core::string GetApplicationContentsFolder() override { return core::string("contents"); }
};
