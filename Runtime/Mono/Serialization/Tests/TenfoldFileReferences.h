#pragma once
// Test support: a file-reference converter, installed for its lifetime, that maps instance ID n to
// file 2, path 10 n and back, so that the file form of a reference can be told apart.

#include "Runtime/BaseClasses/FileReference.h"

class TenfoldFileReferences : public FileReferenceConverter
{
public:
    TenfoldFileReferences() : m_Previous(GetFileReferenceConverter()) { SetFileReferenceConverter(this); }
    ~TenfoldFileReferences() override { SetFileReferenceConverter(m_Previous); }
    TenfoldFileReferences(const TenfoldFileReferences&) = delete;
    TenfoldFileReferences& operator=(const TenfoldFileReferences&) = delete;

    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out) override
    {
        out = reference.m_FileID == 2 ? static_cast<InstanceID>(reference.m_PathID / 10) : 0;
    }
    void InstanceIDToFileReference(InstanceID id, FileReference& out) override
    {
        out = id == 0 ? FileReference{0, 0} : FileReference{2, static_cast<std::int64_t>(id) * 10};
    }

private:
    FileReferenceConverter* m_Previous;
};
