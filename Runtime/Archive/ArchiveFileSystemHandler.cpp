#include "Runtime/Archive/ArchiveFileSystemHandler.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveNodeStream.h"
#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ArchiveNodeStream* StreamOf(FileEntry& entry)
{
    return static_cast<ArchiveNodeStream*>(entry.nativeHandle);
}

bool StartsWith(const core::string& text, const char* start, size_t length)
{
    return text.size() >= length && std::memcmp(text.c_str(), start, length) == 0;
}

// Archive items are never hidden: only the visible bits and the name bits apply.
bool IsDroppedByFilter(const char* name, bool isDirectory, std::uint32_t filter)
{
    if (isDirectory ? (filter & kEnumSkipVisibleDirectories) != 0 : (filter & kEnumSkipVisibleFiles) != 0)
        return true;
    const size_t length = std::strlen(name);
    if ((filter & kEnumSkipSpecialNames) != 0 &&
        (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~')))
        return true;
    return (filter & kEnumSkipTempFiles) != 0 && !isDirectory &&
           EndsWithCaseInsensitive(name, length, ".tmp", 4);
}

// Copies text into a listing path, which holds at most kFileMaxPathLength characters; false when
// it does not fit (a cut path would name another item).
bool StoreListingPath(DirectoryEntry& item, const core::string& text)
{
    if (text.size() > kFileMaxPathLength)
        return false;
    std::memcpy(item.path, text.c_str(), text.size());
    item.path[text.size()] = 0;
    return true;
}
} // namespace

bool ArchiveFileSystemHandler::KeyLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = common != 0 ? std::memcmp(a.c_str(), b.c_str(), common) : 0;
    return order != 0 ? order < 0 : a.size() < b.size();
}

ArchiveFileSystemHandler::ArchiveFileSystemHandler(const char* prefix)
    : m_Prefix(prefix != nullptr ? prefix : "", kMemString), m_Archives(kMemDynamicArray)
{
    if (!m_Prefix.empty() && m_Prefix[m_Prefix.size() - 1] == '/')
        m_Prefix.resize(m_Prefix.size() - 1);
    SetUpArchivePathTable(m_ArchiveTable);
}

ArchiveFileSystemHandler::~ArchiveFileSystemHandler()
{
    for (auto& mounted : m_ArchiveTable)
        mounted.second->Release();
    m_NodeTable.clear();
}

bool ArchiveFileSystemHandler::MountMemoryArchive(const void* data, size_t size, bool takeOwnership)
{
    return m_MemoryArchives.Mount(data, size, takeOwnership);
}

bool ArchiveFileSystemHandler::UnmountMemoryArchive(const void* data)
{
    return m_MemoryArchives.Unmount(data);
}

bool ArchiveFileSystemHandler::MatchesPrefix(const char* path, const core::string& prefix) const
{
    const size_t length = prefix.size();
    if (std::strncmp(path, prefix.c_str(), length) != 0)
        return false;
    // Only at a folder boundary: "/game/Data" must not serve "/game/DataX/a". A prefix that ends
    // in a separator of its own ("archive:") needs none after it.
    if (length == 0 || prefix[length - 1] == '/' || prefix[length - 1] == ':')
        return true;
    return path[length] == 0 || path[length] == '/';
}

const char* ArchiveFileSystemHandler::GetRelativePath(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const char* rest = path;
    if (MatchesPrefix(path, m_Prefix))
        rest = path + m_Prefix.size();
    else
    {
        for (ArchiveStorageReader* reader : m_Archives)
        {
            const core::string& mountPath = reader->GetMountPath();
            if (MatchesPrefix(path, mountPath))
            {
                rest = path + mountPath.size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return rest;
}

bool ArchiveFileSystemHandler::LookupNode(const char* path, NodeRef& found)
{
    const core::string key(GetRelativePath(path), kMemString);
    const auto it = m_NodeTable.find(key);
    if (it == m_NodeTable.end() || it->second.empty())
        return false;
    found = it->second.back();
    return true;
}

void ArchiveFileSystemHandler::AddArchiveNodes(ArchiveStorageReader* reader)
{
    m_Archives.push_back(reader);
    const core::string& nodePrefix = reader->GetNodePrefix();
    bool reported = false;
    for (const ArchiveNode& node : reader->GetDirectory())
    {
        core::string key(nodePrefix, kMemString);
        key.append(node.path.c_str(), node.path.size());
        if (!IsValidArchiveNodePath(key.c_str(), key.size()))
        {
            if (!reported)
            {
                const core::string message = FormatString(
                    "Archive node '%s' is not a relative path inside the archive; it is not served.\n",
                    key.c_str());
                ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
                reported = true;
            }
            continue;
        }
        NodeStack& stack = m_NodeTable.try_emplace(key, NodeStack(kMemFile)).first->second;
        stack.push_back(NodeRef{reader, &node});
    }
}

void ArchiveFileSystemHandler::RemoveArchiveNodes(ArchiveStorageReader* reader)
{
    ArchiveStorageReader** listed = m_Archives.begin();
    while (listed != m_Archives.end() && *listed != reader)
        ++listed;
    if (listed == m_Archives.end())
        return;

    const core::string& nodePrefix = reader->GetNodePrefix();
    for (const ArchiveNode& node : reader->GetDirectory())
    {
        core::string key(nodePrefix, kMemString);
        key.append(node.path.c_str(), node.path.size());
        const auto it = m_NodeTable.find(key);
        if (it == m_NodeTable.end())
            continue;
        // Only this archive's latest entry goes: another archive's node of the same key, or a
        // second listing of this one, is served again.
        NodeStack& stack = it->second;
        for (size_t i = stack.size(); i > 0; --i)
        {
            if (stack[i - 1].reader == reader && stack[i - 1].node == &node)
            {
                stack.erase(stack.begin() + (i - 1));
                break;
            }
        }
        if (stack.empty())
            m_NodeTable.erase(it);
    }
    m_Archives.erase(listed);
}

bool ArchiveFileSystemHandler::MountArchiveFile(const char* path, const char* nodePrefix)
{
    if (path == nullptr)
        return false;
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    if (reader == nullptr)
        return false;
    if (reader->ReadHeaderFromPath(path, 0) != 0)
    {
        reader->Release();
        return false;
    }
    return MountReader(reader, path, nodePrefix);
}

bool ArchiveFileSystemHandler::MountArchiveFile(const FileEntry& file, const char* nodePrefix)
{
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    if (reader == nullptr)
        return false;
    if (reader->ReadHeader(file, 0) != 0)
    {
        reader->Release();
        return false;
    }
    return MountReader(reader, file.path, nodePrefix);
}

// Takes the reader, whose header was read and whose file is still open, under key.
bool ArchiveFileSystemHandler::MountReader(ArchiveStorageReader* reader, const char* key,
                                           const char* nodePrefix)
{
    reader->SetNodePrefix(nodePrefix != nullptr ? nodePrefix : "");

    Mutex::AutoLock lock(m_Lock);
    const core::string path(key, kMemString);
    if (IsReservedArchivePathKey(path.c_str(), path.size()) ||
        m_ArchiveTable.find(path) != m_ArchiveTable.end())
    {
        reader->Close();
        reader->Release();
        return false;
    }
    m_ArchiveTable.insert(std::make_pair(path, reader));
    reader->SetMountPath(DeleteLastPathNameComponent(path).c_str());
    AddArchiveNodes(reader);
    // The file stays closed until one of its nodes is opened.
    reader->Close();
    return true;
}

bool ArchiveFileSystemHandler::UnmountArchiveFile(const char* path)
{
    if (path == nullptr)
        return false;
    Mutex::AutoLock lock(m_Lock);
    const core::string key(path, kMemString);
    if (IsReservedArchivePathKey(key.c_str(), key.size()))
        return false;
    const auto it = m_ArchiveTable.find(key);
    if (it == m_ArchiveTable.end())
        return false;
    ArchiveStorageReader* reader = it->second;
    RemoveArchiveNodes(reader);
    m_ArchiveTable.erase(it);
    // Open streams hold references of their own.
    reader->Release();
    return true;
}

bool ArchiveFileSystemHandler::AddArchive(ArchiveStorageReader* reader)
{
    if (reader == nullptr)
        return true;
    Mutex::AutoLock lock(m_Lock);
    AddArchiveNodes(reader);
    return true;
}

bool ArchiveFileSystemHandler::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    RemoveArchiveNodes(reader);
    return true;
}

bool ArchiveFileSystemHandler::HasArchives()
{
    Mutex::AutoLock lock(m_Lock);
    return !m_Archives.empty();
}

bool ArchiveFileSystemHandler::Open(FileEntry& entry, FilePermission mode, std::uint32_t)
{
    if (mode != kFileRead)
        return false;
    Mutex::AutoLock lock(m_Lock);
    NodeRef found;
    if (!LookupNode(entry.path, found))
        return false;
    ArchiveNodeStream* stream = MOXEL_NEW(ArchiveNodeStream, kMemFile, found.reader, found.node);
    if (stream == nullptr || !stream->IsOpen())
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

bool ArchiveFileSystemHandler::ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size,
                                      void* buffer, std::uint64_t* bytesRead)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->ReadAt(offset, size, buffer, bytesRead);
}

bool ArchiveFileSystemHandler::Read(FileEntry& entry, std::uint64_t size, void* buffer,
                                    std::uint64_t* bytesRead)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystemHandler::WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size,
                                       const void* data, std::uint64_t* written)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->WriteAt(offset, size, data, written);
}

bool ArchiveFileSystemHandler::Write(FileEntry& entry, std::uint64_t size, const void* data,
                                     std::uint64_t* written)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Write(size, data, written);
}

bool ArchiveFileSystemHandler::Close(FileEntry& entry)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    MOXEL_DELETE(stream, kMemFile);
    entry.nativeHandle = nullptr;
    entry.error = kFileErrorNone;
    return true;
}

bool ArchiveFileSystemHandler::Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Seek(offset, origin);
}

std::uint64_t ArchiveFileSystemHandler::Tell(FileEntry& entry)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr ? stream->Tell() : 0;
}

bool ArchiveFileSystemHandler::Truncate(FileEntry&, std::uint64_t)
{
    return false;
}

std::uint64_t ArchiveFileSystemHandler::Size(FileEntry& entry)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    if (stream != nullptr)
        return stream->GetLength();
    Mutex::AutoLock lock(m_Lock);
    NodeRef found;
    return LookupNode(entry.path, found) ? found.node->size : 0;
}

bool ArchiveFileSystemHandler::ClaimsPath(const char* path)
{
    if (path == nullptr)
        return false;
    Mutex::AutoLock lock(m_Lock);
    if (MatchesPrefix(path, m_Prefix))
        return true;
    for (ArchiveStorageReader* reader : m_Archives)
    {
        if (MatchesPrefix(path, reader->GetMountPath()))
            return true;
    }
    return false;
}

core::string ArchiveFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, core::string(path, kMemString));
}

bool ArchiveFileSystemHandler::IsAbsolute(const char* path)
{
    return ClaimsPath(path);
}

void ArchiveFileSystemHandler::BindEntry(FileEntry& entry)
{
    entry.owner = this;
    entry.io = this;
}

void ArchiveFileSystemHandler::ReleaseEntry(FileEntry&) {}

const char* ArchiveFileSystemHandler::GetName()
{
    return "Archive";
}

bool ArchiveFileSystemHandler::RewritePath(FileEntry& entry, core::string& out)
{
    out = DeleteLastPathNameComponent(core::string(entry.path, kMemString));
    Mutex::AutoLock lock(m_Lock);
    NodeRef found;
    return LookupNode(out.c_str(), found);
}

const char* ArchiveFileSystemHandler::GetLastPathComponent(const char* path)
{
    return path;
}

bool ArchiveFileSystemHandler::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    NodeRef found;
    return LookupNode(entry.path, found) && (found.node->flags & kArchiveNodeDirectory) != 0;
}

std::uint32_t ArchiveFileSystemHandler::GetFileFlags(FileEntry&)
{
    return 0;
}

bool ArchiveFileSystemHandler::IsSymLink(FileEntry&)
{
    return false;
}

DateTime ArchiveFileSystemHandler::GetLastModified(FileEntry&)
{
    return DateTime();
}

bool ArchiveFileSystemHandler::IsLocked(FileEntry&)
{
    return false;
}

bool ArchiveFileSystemHandler::GetLocationInfo(FileEntry&, FileLocationInfo&)
{
    return false;
}

bool ArchiveFileSystemHandler::SetFileFlags(FileEntry&, std::uint32_t, std::uint32_t)
{
    return false;
}

bool ArchiveFileSystemHandler::CreateFile(FileEntry&)
{
    return false;
}

bool ArchiveFileSystemHandler::CreateDirectory(FileEntry&)
{
    return false;
}

bool ArchiveFileSystemHandler::Delete(FileEntry&, bool)
{
    return false;
}

bool ArchiveFileSystemHandler::DeleteRecursive(FileEntry&)
{
    return false;
}

bool ArchiveFileSystemHandler::Canonicalize(FileEntry&, FileEntry&)
{
    return false;
}

bool ArchiveFileSystemHandler::Lock(FileEntry&, FileLockMode)
{
    return false;
}

bool ArchiveFileSystemHandler::CopyFile(FileEntry&, FileEntry&)
{
    return false;
}

FileStorageInfo ArchiveFileSystemHandler::GetStorageInfo(FileEntry&)
{
    return FileStorageInfo();
}

bool ArchiveFileSystemHandler::ConditionalExists(FileEntry&, bool)
{
    return false;
}

bool ArchiveFileSystemHandler::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive,
                                         void*, std::uint32_t filter)
{
    Mutex::AutoLock lock(m_Lock);
    const bool absolute = IsAbsolute(entry.path);
    core::string directory(GetRelativePath(entry.path), kMemString);
    if (!directory.empty() && directory[directory.size() - 1] == '/')
        directory.resize(directory.size() - 1);

    NodeTable::iterator it = m_NodeTable.begin();
    size_t childStart = 0; // where a candidate's own part of the key begins
    if (directory.empty())
    {
        if (m_NodeTable.empty())
            return false;
    }
    else
    {
        if (m_NodeTable.find(directory) == m_NodeTable.end())
            return false;
        directory.push_back('/');
        it = m_NodeTable.lower_bound(directory);
        childStart = directory.size();
    }

    for (; it != m_NodeTable.end() && StartsWith(it->first, directory.c_str(), childStart); ++it)
    {
        const core::string& key = it->first;
        if (!recursive && std::memchr(key.c_str() + childStart, '/', key.size() - childStart) != nullptr)
            continue;
        const NodeRef& served = it->second.back();

        // A listed path names the item where it can be opened again: under the archive's mount
        // path, or under this handler's prefix for archives mounted without one.
        core::string path(kMemString);
        if (absolute)
        {
            const core::string& mountPath = served.reader->GetMountPath();
            path = AppendPathName(mountPath.empty() ? m_Prefix : mountPath, key);
        }
        else
            path = key;

        DirectoryEntry item = {};
        if (!StoreListingPath(item, path))
            return false;
        item.isDirectory = (served.node->flags & kArchiveNodeDirectory) != 0;
        if (filter != 0 && IsDroppedByFilter(GetLastPathNameComponent(key).c_str(), item.isDirectory, filter))
            continue;
        if (!out.push_back(item))
            return false;
    }
    return true;
}

bool ArchiveFileSystemHandler::SetFileTime(FileEntry&)
{
    return false;
}

bool ArchiveFileSystemHandler::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    NodeRef found;
    return LookupNode(entry.path, found);
}
