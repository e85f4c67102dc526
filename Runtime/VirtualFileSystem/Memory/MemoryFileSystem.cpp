#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"

#include <cstring>
#include <strings.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Streams/BlockedMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/ContiguousMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryDataStream.h"

namespace
{
constexpr std::uint64_t kFileBlockSize = 8192;

MemoryDataStream* StreamOf(FileEntry& entry)
{
    return static_cast<MemoryDataStream*>(entry.nativeHandle);
}

void LowerAscii(core::string& text)
{
    char* chars = text.data();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (chars[i] >= 'A' && chars[i] <= 'Z')
            chars[i] = static_cast<char>(chars[i] - 'A' + 'a');
    }
}

bool BeginsWithKey(const core::string& key, const core::string& folder)
{
    return key.size() >= folder.size() && std::memcmp(key.c_str(), folder.c_str(), folder.size()) == 0;
}

// Whether key lies in (or is) the folder of folderKey.
bool IsPathUnder(const core::string& key, const core::string& folderKey)
{
    const size_t length = folderKey.size();
    if (key.size() < length || strncasecmp(key.c_str(), folderKey.c_str(), length) != 0)
        return false;
    return length == 0 || key.size() == length || key[length] == '/' || folderKey[length - 1] == '/';
}

bool IsWritingMode(FilePermission mode)
{
    return mode == kFileWrite || mode == kFileReadWrite || mode == kFileAppend;
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "", kMemString)
{
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.resize(m_Prefix.size() - 1);
    FindOrCreateNode("", true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (Mapping& mapping : m_Mappings)
    {
        mapping.store->Unmap(mapping.view);
        mapping.store->Release();
    }
    for (auto& item : m_Nodes)
        DestroyNode(item.second);
}

core::string MemoryFileSystem::RelativePart(const char* path) const
{
    const char* found = std::strstr(path, m_Prefix.c_str());
    const char* rest = found != nullptr ? found + m_Prefix.size() : path;
    while (*rest == '/')
        ++rest;
    size_t length = std::strlen(rest);
    if (length > 0 && rest[length - 1] == '/')
        --length;
    return core::string(rest, length, kMemString);
}

core::string MemoryFileSystem::NormalizeKey(const char* path) const
{
    core::string key = RelativePart(path);
    LowerAscii(key);
    return key;
}

MemoryFileNode* MemoryFileSystem::FindNode(const char* path)
{
    const core::string key = NormalizeKey(path);
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator found = m_Nodes.find(key);
    return found != m_Nodes.end() ? found->second : nullptr;
}

MemoryFileNode* MemoryFileSystem::FindOrCreateNode(const char* path, bool asFolder)
{
    const core::string relative = RelativePart(path);
    core::string key = relative;
    LowerAscii(key);

    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode*& slot = m_Nodes[key];
    if (slot != nullptr)
        return slot;
    MemoryFileNode* node = MOXEL_NEW(MemoryFileNode, kMemFile);
    if (node == nullptr)
    {
        m_Nodes.erase(key);
        return nullptr;
    }
    if (!asFolder)
    {
        node->data = BlockedMemoryData::Create(kMemFile, kFileBlockSize);
        if (node->data == nullptr)
        {
            MOXEL_DELETE(node, kMemFile);
            m_Nodes.erase(key);
            return nullptr;
        }
    }
    if (relative != key)
        node->name = relative;
    slot = node;
    return node;
}

void MemoryFileSystem::DestroyNode(MemoryFileNode* node)
{
    if (node->data != nullptr)
        node->data->Release();
    MOXEL_DELETE(node, kMemFile);
}

bool MemoryFileSystem::Open(FileEntry& entry, FilePermission mode, std::uint32_t)
{
    if (mode < kFileRead || mode > kFileAppend)
        return false;

    MemoryDataStream* stream = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (IsWritingMode(mode))
        {
            MemoryFileNode* node = FindOrCreateNode(entry.path, false);
            if (node != nullptr && node->data != nullptr &&
                node->openState != MemoryFileNode::kOpenForWriting)
            {
                bool privateStore = true;
                if (node->shared)
                {
                    MemoryData* copy = node->data->Clone();
                    if (copy != nullptr)
                    {
                        node->data->Release();
                        node->data = copy;
                        node->shared = false;
                    }
                    privateStore = copy != nullptr;
                }
                if (privateStore)
                    stream = MOXEL_NEW(MemoryDataStream, kMemFile, kMemFile, node->data, mode);
                if (stream != nullptr)
                {
                    node->openState = MemoryFileNode::kOpenForWriting;
                    if (mode == kFileWrite && !stream->SetLength(0))
                        stream->Close();
                    if (mode == kFileAppend && !stream->Seek(0, kFileEnd))
                        stream->Close();
                }
            }
        }
        else
        {
            MemoryFileNode* node = FindNode(entry.path);
            if (node != nullptr &&
                (node->data == nullptr || node->openState != MemoryFileNode::kOpenForWriting))
            {
                // A folder has no store: the stream makes an empty one of its own.
                stream = MOXEL_NEW(MemoryDataStream, kMemFile, kMemFile, node->data, kFileRead);
                if (stream != nullptr)
                    node->openState = MemoryFileNode::kOpenForReading;
            }
        }
    }

    if (stream == nullptr)
        return false;
    if (!stream->IsOpen())
    {
        MOXEL_DELETE(stream, kMemFile);
        entry.error = kFileErrorOther;
        return false;
    }
    entry.owner = this;
    entry.io = this;
    entry.nativeHandle = stream;
    return true;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                              std::uint64_t* bytesRead)
{
    MemoryDataStream* stream = StreamOf(entry);
    return stream != nullptr && stream->ReadAt(offset, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    MemoryDataStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                               std::uint64_t* written)
{
    MemoryDataStream* stream = StreamOf(entry);
    return stream != nullptr && stream->WriteAt(offset, size, data, written);
}

bool MemoryFileSystem::Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written)
{
    MemoryDataStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Write(size, data, written);
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryDataStream* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;

    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    const bool onNodeStore = node != nullptr && node->data != nullptr && stream->GetData() == node->data;
    const bool wasWriter = stream->GetMode() != kFileRead;
    MOXEL_DELETE(stream, kMemFile);
    entry.error = kFileErrorNone;
    entry.nativeHandle = nullptr;

    if (node == nullptr)
        return true;
    if (node->data == nullptr || node->data->GetRefCount() == 1)
        node->openState = MemoryFileNode::kClosed;
    else if (onNodeStore && wasWriter)
        // Readers opened before the writer still hold the store; the file is no longer being
        // written, so it must not go on refusing opens.
        node->openState = MemoryFileNode::kOpenForReading;
    return true;
}

bool MemoryFileSystem::Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin)
{
    MemoryDataStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Seek(offset, origin);
}

std::uint64_t MemoryFileSystem::Tell(FileEntry& entry)
{
    MemoryDataStream* stream = StreamOf(entry);
    return stream != nullptr ? stream->Tell() : 0;
}

bool MemoryFileSystem::Truncate(FileEntry& entry, std::uint64_t size)
{
    MemoryDataStream* stream = StreamOf(entry);
    return stream != nullptr && stream->SetLength(size);
}

std::uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    if (MemoryDataStream* stream = StreamOf(entry))
        return stream->GetLength();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

bool MemoryFileSystem::ClaimsPath(const char* path)
{
    return path != nullptr && std::strstr(path, m_Prefix.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, core::string(path != nullptr ? path : "", kMemString));
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void MemoryFileSystem::BindEntry(FileEntry& entry)
{
    entry.owner = this;
    entry.io = this;
}

void MemoryFileSystem::ReleaseEntry(FileEntry&) {}

const char* MemoryFileSystem::GetName()
{
    return "Memory";
}

bool MemoryFileSystem::RewritePath(FileEntry& entry, core::string& out)
{
    out = DeleteLastPathNameComponent(core::string(entry.path, kMemString));
    return FindNode(out.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetLastPathComponent(const char* path)
{
    return FileEntry::GetLastPathComponent(path);
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node != nullptr && node->data == nullptr;
}

std::uint32_t MemoryFileSystem::GetFileFlags(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node != nullptr && (node->flags & 4) != 0 ? 1 : 0;
}

bool MemoryFileSystem::IsSymLink(FileEntry&)
{
    return false;
}

DateTime MemoryFileSystem::GetLastModified(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node != nullptr ? node->lastModified : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr && node->openState == MemoryFileNode::kOpenForWriting;
}

bool MemoryFileSystem::GetLocationInfo(FileEntry&, FileLocationInfo&)
{
    return false;
}

bool MemoryFileSystem::SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t flags)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    if (node == nullptr)
        return false;
    node->flags = (node->flags & ~mask) | flags;
    return true;
}

bool MemoryFileSystem::CreateFile(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(entry.path) != nullptr)
        return false;
    return FindOrCreateNode(entry.path, false) != nullptr;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    const core::string path = DeleteLeadingPathSeparator(core::string(entry.path, kMemString));
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(path.c_str()) != nullptr)
        return false;
    return FindOrCreateNode(path.c_str(), true) != nullptr;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const core::string key = NormalizeKey(entry.path);
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;

    NodeMap::iterator next = found;
    ++next;
    if (found->second->data == nullptr)
    {
        // Children follow the folder in key order among the keys that begin with its key; other
        // such keys (a sibling "dir2" of "dir") are left alone.
        for (NodeMap::iterator it = next; it != m_Nodes.end() && BeginsWithKey(it->first, key); ++it)
        {
            if (it->first[key.size()] == '/' && !recursive)
                return false;
        }
        for (NodeMap::iterator it = next; it != m_Nodes.end() && BeginsWithKey(it->first, key);)
        {
            if (it->first[key.size()] != '/')
            {
                ++it;
                continue;
            }
            DestroyNode(it->second);
            it = m_Nodes.erase(it);
        }
    }
    DestroyNode(found->second);
    m_Nodes.erase(found);
    return true;
}

bool MemoryFileSystem::DeleteRecursive(FileEntry&)
{
    return false;
}

bool MemoryFileSystem::Canonicalize(FileEntry&, FileEntry&)
{
    return false;
}

bool MemoryFileSystem::Lock(FileEntry&, FileLockMode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::CopyFile(FileEntry& source, FileEntry& destination)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* from = FindNode(source.path);
    if (from == nullptr || from->data == nullptr || from->openState == MemoryFileNode::kOpenForWriting)
        return false;
    MemoryFileNode* to = FindOrCreateNode(destination.path, true);
    if (to == nullptr)
        return false;
    // A copy onto itself, or onto a file that already shares the store, holds it once already:
    // another reference would never be dropped.
    if (to == from)
        return true;
    if (to->data != from->data)
    {
        if (to->data != nullptr)
            to->data->Release();
        to->data = from->data;
        to->data->Retain();
    }
    to->shared = true;
    from->shared = true;
    return true;
}

bool MemoryFileSystem::CollectMoveSources(const core::string& sourceKey, MemoryFileNode* source,
                                          const char* destination, dynamic_array<core::string>& keys,
                                          dynamic_array<core::string>& newPaths)
{
    const core::string& sourceName = source->name.empty() ? sourceKey : source->name;
    NodeMap::iterator it = m_Nodes.find(sourceKey);
    const bool isFolder = source->data == nullptr;
    for (; it != m_Nodes.end(); ++it)
    {
        if (it->first != sourceKey)
        {
            if (!isFolder || !BeginsWithKey(it->first, sourceKey))
                break;
            if (!IsPathUnder(it->first, sourceKey))
                continue;
            const MemoryFileNode* node = it->second;
            if (node->data != nullptr && node->openState == MemoryFileNode::kOpenForWriting)
                return false;
        }
        // Name and key differ in letter case only, so the part below the source has the same length.
        const core::string& shown = it->second->name.empty() ? it->first : it->second->name;
        core::string newPath(destination, kMemString);
        newPath.append(shown.c_str() + sourceName.size(), shown.size() - sourceName.size());
        if (!keys.push_back(it->first) || !newPaths.push_back(newPath))
            return false;
    }
    return true;
}

bool MemoryFileSystem::Move(FileEntry& source, FileEntry& destination)
{
    const core::string sourceKey = NormalizeKey(source.path);
    if (sourceKey.empty())
        return false;
    const core::string destinationKey = NormalizeKey(destination.path);

    Mutex::AutoLock lock(m_Mutex);
    if (IsDirectory(destination))
        return false;
    MemoryFileNode* from = FindNode(source.path);
    if (from == nullptr)
        return false;
    MemoryFileNode* to = FindNode(destination.path);
    if (to != nullptr &&
        ((to->data != nullptr && to->openState == MemoryFileNode::kOpenForWriting) || to == from))
        return false;
    // Into its own subtree, the nodes it creates would be the ones it is moving.
    if (destinationKey.size() > sourceKey.size() && BeginsWithKey(destinationKey, sourceKey) &&
        destinationKey[sourceKey.size()] == '/')
        return false;

    dynamic_array<core::string> keys(kMemDynamicArray);
    dynamic_array<core::string> newPaths(kMemDynamicArray);
    if (!CollectMoveSources(sourceKey, from, destination.path, keys, newPaths))
        return false;

    // Every source node leaves the map before any is placed, so a new key can never land on a
    // source node still waiting to move (as when a folder moves up into its parent's place).
    dynamic_array<MemoryFileNode*> moving(kMemDynamicArray);
    if (!moving.reserve(keys.size()))
        return false;
    for (const core::string& key : keys)
    {
        NodeMap::iterator found = m_Nodes.find(key);
        if (found == m_Nodes.end())
            continue;
        moving.push_back(found->second);
        m_Nodes.erase(found);
    }
    for (size_t i = 0; i < moving.size(); ++i)
    {
        MemoryFileNode* old = moving[i];
        MemoryFileNode* placed = FindNode(newPaths[i].c_str());
        if (placed != nullptr)
        {
            if (placed->data != nullptr)
                placed->data->Release();
            placed->data = nullptr;
            placed->shared = false;
        }
        else
        {
            placed = FindOrCreateNode(newPaths[i].c_str(), true);
        }
        if (placed == nullptr)
        {
            // Out of memory: the contents are lost either way; drop them cleanly.
            DestroyNode(old);
            continue;
        }
        placed->data = old->data;
        placed->lastModified = old->lastModified;
        placed->flags = old->flags;
        placed->shared = old->shared;
        old->data = nullptr;
        DestroyNode(old);
    }
    return true;
}

bool MemoryFileSystem::ConditionalExists(FileEntry&, bool)
{
    return false;
}

bool MemoryFileSystem::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void*,
                                 std::uint32_t filter)
{
    const bool absolute = IsAbsolute(entry.path);
    const core::string key = NormalizeKey(entry.path);

    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator it;
    size_t skip = 0;
    if (key.empty())
    {
        it = m_Nodes.begin();
        if (it != m_Nodes.end() && it->first.empty())
            ++it;
    }
    else
    {
        it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            return false;
        ++it;
        // Siblings such as "dir-x" sort between "dir" and "dir/..."; no key after the last one
        // that begins with the folder's can lie under it.
        while (it != m_Nodes.end() && BeginsWithKey(it->first, key) && !IsPathUnder(it->first, key))
            ++it;
        skip = key.size() + 1;
    }

    for (; it != m_Nodes.end() && (key.empty() || IsPathUnder(it->first, key)); ++it)
    {
        const core::string& nodeKey = it->first;
        const MemoryFileNode* node = it->second;
        if (!recursive && nodeKey.size() > skip && std::strchr(nodeKey.c_str() + skip, '/') != nullptr)
            continue;

        const bool isDirectory = node->data == nullptr;
        if ((filter & kEnumSkipVisibleFiles) != 0 && !isDirectory)
            continue;
        if ((filter & kEnumSkipVisibleDirectories) != 0 && isDirectory)
            continue;

        const core::string& shown = node->name.empty() ? nodeKey : node->name;
        const size_t prefixLength = absolute ? m_Prefix.size() + 1 : 0;
        if (prefixLength + shown.size() > kFileMaxPathLength)
        {
            ErrorString(FormatString("Cannot list '%s%s%s': the path is longer than %d characters.",
                                     absolute ? m_Prefix.c_str() : "", absolute ? "/" : "", shown.c_str(),
                                     static_cast<int>(kFileMaxPathLength))
                            .c_str());
            return false;
        }
        const char* name = GetLastPathNameComponent(shown.c_str(), shown.size());
        if (IsExcludedByEnumerateFilter(name, isDirectory,
                                        filter & (kEnumSkipSpecialNames | kEnumSkipTempFiles)))
            continue;

        DirectoryEntry* record = out.emplace_back();
        if (record == nullptr)
            return false;
        char* path = record->path;
        if (absolute)
        {
            std::memcpy(path, m_Prefix.c_str(), m_Prefix.size());
            path[m_Prefix.size()] = '/';
        }
        std::memcpy(path + prefixLength, shown.c_str(), shown.size());
        path[prefixLength + shown.size()] = 0;
        record->lastModified = node->lastModified;
        record->isDirectory = isDirectory;
        record->isSymLink = false;
        record->isHidden = false;
    }
    return true;
}

bool MemoryFileSystem::SetFileTime(FileEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    return FindNode(entry.path) != nullptr;
}

bool MemoryFileSystem::AddFile(const char* name, void* bytes, std::uint64_t size, bool takeOwnership)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindOrCreateNode(name, true);
    if (node == nullptr)
    {
        if (takeOwnership)
            MOXEL_FREE(kMemFile, bytes);
        return false;
    }
    if (node->data != nullptr)
        node->data->Release();
    node->data = ContiguousMemoryData::Create(kMemFile, bytes, size, takeOwnership);
    return node->data != nullptr;
}

bool MemoryFileSystem::MapFile(const char* path, void** outPointer, std::uint64_t* outSize)
{
    MemoryData* store = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        MemoryFileNode* node = FindNode(path);
        if (node == nullptr || node->data == nullptr)
            return false;
        store = node->data;
        store->Retain();
    }
    // Mapped outside the mutex: waiting here for another mapping of the same store must not
    // hold up the handler.
    if (!store->Map(outPointer))
    {
        store->Release();
        return false;
    }
    *outSize = store->GetSize();
    Mutex::AutoLock lock(m_MappingMutex);
    if (!m_Mappings.push_back(Mapping{NormalizeKey(path), *outPointer, store}))
    {
        store->Unmap(*outPointer);
        store->Release();
        return false;
    }
    return true;
}

bool MemoryFileSystem::UnmapFile(const char* path, void* pointer)
{
    const core::string key = NormalizeKey(path);
    MemoryData* store = nullptr;
    {
        Mutex::AutoLock lock(m_MappingMutex);
        for (size_t i = m_Mappings.size(); i > 0; --i)
        {
            Mapping& mapping = m_Mappings[i - 1];
            if (mapping.view == pointer && mapping.key == key)
            {
                store = mapping.store;
                m_Mappings.erase(m_Mappings.begin() + (i - 1));
                break;
            }
        }
    }
    if (store == nullptr)
        return false;
    store->Unmap(pointer);
    store->Release();
    return true;
}

std::int32_t MemoryFileSystem::GetDataRefCount(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(path);
    return node != nullptr && node->data != nullptr ? node->data->GetRefCount() : 0;
}

bool MemoryFileSystem::HasOnlyRoot()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Nodes.size() == 1;
}
