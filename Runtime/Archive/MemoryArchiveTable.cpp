#include "Runtime/Archive/MemoryArchiveTable.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"

MemoryArchiveTable::MemoryArchiveTable(ArchiveFileSystemHandler& handler)
    : m_Handler(handler), m_MemoryFileSystem(nullptr), m_NextId(0)
{
}

MemoryArchiveTable::~MemoryArchiveTable()
{
    Mutex::AutoLock lock(m_Lock);
    for (auto& mounted : m_Table)
    {
        if (mounted.second.reader != nullptr)
            mounted.second.reader->Release();
    }
    m_Table.clear();
    MOXEL_DELETE(m_MemoryFileSystem, kMemFile);
    m_MemoryFileSystem = nullptr;
}

core::string MemoryArchiveTable::GetFileName(std::uint32_t id)
{
    return FormatString("memarchive%u", id);
}

MemoryFileSystem* MemoryArchiveTable::GetMemoryFileSystem()
{
    Mutex::AutoLock lock(m_Lock);
    return m_MemoryFileSystem;
}

bool MemoryArchiveTable::Mount(const void* data, size_t size, bool takeOwnership)
{
    std::uint32_t id = 0;
    MemoryFileSystem* files = nullptr;
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_MemoryFileSystem == nullptr)
            m_MemoryFileSystem = MOXEL_NEW(MemoryFileSystem, kMemFile, "");
        if (m_MemoryFileSystem == nullptr)
            return false;
        files = m_MemoryFileSystem;
        id = m_NextId++;
        // The address is claimed before its buffer becomes a file, so two mounts of one buffer
        // never make two files that both own it.
        if (m_Table.find(data) != m_Table.end() || !m_Table.emplace(data, Mounted{id, nullptr}).second)
            return false;
    }

    const core::string name = GetFileName(id);
    // An empty buffer is never taken over.
    const bool adopt = takeOwnership && size != 0;
    ArchiveStorageReader* reader = nullptr;
    if (files->AddFile(name.c_str(), const_cast<void*>(data), size, adopt))
    {
        FileEntry entry;
        entry.Init(name.c_str(), files);
        reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
        if (reader != nullptr && reader->ReadHeader(entry, 0) != 0)
        {
            reader->Release();
            reader = nullptr;
        }
    }

    Mutex::AutoLock lock(m_Lock);
    const Table::iterator it = m_Table.find(data);
    if (reader == nullptr)
    {
        m_Table.erase(it);
        DeleteMemoryFile(id);
        return false;
    }
    it->second.reader = reader;
    m_Handler.AddArchive(reader);
    // The file stays closed until one of the archive's nodes is opened.
    reader->Close();
    return true;
}

bool MemoryArchiveTable::Unmount(const void* data)
{
    Mutex::AutoLock lock(m_Lock);
    const Table::iterator it = m_Table.find(data);
    if (it == m_Table.end() || it->second.reader == nullptr)
        return false;
    UnmountEntry(it);
    return true;
}

void MemoryArchiveTable::UnmountAll()
{
    Mutex::AutoLock lock(m_Lock);
    for (Table::iterator it = m_Table.begin(); it != m_Table.end();)
    {
        const Table::iterator next = std::next(it);
        if (it->second.reader != nullptr)
            UnmountEntry(it);
        it = next;
    }
}

void MemoryArchiveTable::UnmountEntry(Table::iterator it)
{
    ArchiveStorageReader* reader = it->second.reader;
    m_Handler.RemoveArchive(reader);
    it->second.reader = nullptr;
    reader->Release();
    DeleteMemoryFile(it->second.id);
    m_Table.erase(it);
}

void MemoryArchiveTable::DeleteMemoryFile(std::uint32_t id)
{
    if (m_MemoryFileSystem == nullptr)
        return;
    FileEntry entry;
    entry.Init(GetFileName(id).c_str(), m_MemoryFileSystem);
    m_MemoryFileSystem->Delete(entry, false);
}
