#pragma once
// FileReference: an object reference as serialized files store it, the file (0 = the file being
// read or written, n = entry n - 1 of its table of external files) and the object's path ID in
// that file (0 = no object). The conversions to and from instance IDs belong to the persistent
// manager, which installs a FileReferenceConverter; until it does, no ID belongs to a file and no
// file is being read, so every reference converts to the null one.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"

struct FileReference
{
    std::int32_t m_FileID;
    std::int64_t m_PathID;
};

class FileReferenceConverter
{
public:
    virtual ~FileReferenceConverter() = default;
    // A reference read from the file being read; m_PathID 0 gives 0.
    virtual void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out) = 0;
    // The reference to write into the file being written; {0, 0} for 0 and for IDs of no file.
    virtual void InstanceIDToFileReference(InstanceID id, FileReference& out) = 0;
};

// Null uninstalls; the caller keeps ownership. Installed at start-up, before any transfer runs.
void SetFileReferenceConverter(FileReferenceConverter* converter);
FileReferenceConverter* GetFileReferenceConverter();

void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out);
void InstanceIDToFileReference(InstanceID id, FileReference& out);
