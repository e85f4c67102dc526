#include "Runtime/Utilities/File.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

namespace
{
constexpr int kRetriedOpenAttempts = 5;
constexpr double kRetryPauseSeconds = 0.2;
} // namespace

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0) {}

File::~File()
{
    Close();
}

bool File::Open(const core::string& path, int mode, std::uint32_t flags)
{
    const core::string absolute = PathToAbsolutePath(path);
    FileEntry entry(absolute.c_str());
    return OpenEntry(entry, mode, flags);
}

bool File::OpenEntry(const FileEntry& entry, int mode, std::uint32_t flags)
{
    Release();
    m_Entry = MOXEL_NEW(FileEntry, kMemResource, entry);
    m_Accessor = MOXEL_NEW(FileAccessor, kMemResource);
    if (m_Entry == nullptr || m_Accessor == nullptr)
    {
        Release();
        return false;
    }

    const int attempts = (flags & kRetryOpen) != 0 ? kRetriedOpenAttempts : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        // The caller's flags choose the retries only; the handler gets none.
        if (m_Accessor->Open(*m_Entry, static_cast<FilePermission>(mode), 0))
            return true;
        if (attempt < attempts)
            Thread::Sleep(kRetryPauseSeconds);
    }
    Close();
    return false;
}

bool File::Close()
{
    if (m_Accessor == nullptr)
    {
        Release();
        return true;
    }
    bool result = true;
    if (!m_Accessor->Close())
    {
        core::string message("Closing file ");
        if (m_Entry != nullptr)
            message += m_Entry->GetPath();
        ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        result = false;
    }
    Release();
    return result;
}

void File::Release()
{
    // The accessor closes whatever it still holds open as it goes. A lock taken through Lock
    // keeps a stream of its own on the entry; it ends with the file rather than leaking.
    if (m_Entry != nullptr && m_Entry->nativeHandle != nullptr)
        m_Entry->Lock(kFileUnlock, nullptr);
    MOXEL_DELETE(m_Accessor, kMemResource);
    MOXEL_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;
}

std::uint64_t File::Read(std::uint64_t position, void* buffer, std::uint64_t size)
{
    if (!IsOpen())
        return 0;
    std::uint64_t bytesRead = 0;
    if (!m_Accessor->ReadAt(position, size, buffer, &bytesRead))
        bytesRead = 0;
    m_Position = position + bytesRead;
    return bytesRead;
}

std::uint64_t File::ReadNext(void* buffer, std::uint64_t size)
{
    if (!IsOpen())
        return 0;
    std::uint64_t bytesRead = 0;
    if (!m_Accessor->Read(size, buffer, &bytesRead))
        bytesRead = 0;
    m_Position += bytesRead;
    return bytesRead;
}

bool File::Write(std::uint64_t position, const void* data, std::uint64_t size)
{
    if (!IsOpen())
        return false;
    std::uint64_t written = 0;
    const bool ok = m_Accessor->WriteAt(position, size, data, &written);
    m_Position = position + written;
    return ok && written == size;
}

bool File::WriteNext(const void* data, std::uint64_t size)
{
    if (!IsOpen())
        return false;
    std::uint64_t written = 0;
    const bool ok = m_Accessor->Write(size, data, &written);
    m_Position += written;
    return ok && written == size;
}

std::uint64_t File::GetFileLength() const
{
    return IsOpen() ? m_Entry->GetSize() : 0;
}

bool File::SetFileLength(std::uint64_t size)
{
    return IsOpen() && m_Accessor->Truncate(size);
}

bool File::Lock(int mode)
{
    return IsOpen() && m_Entry->Lock(static_cast<FileLockMode>(mode), nullptr);
}
