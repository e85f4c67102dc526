#include "Runtime/BaseClasses/FileReference.h"

namespace
{
FileReferenceConverter* s_Converter = nullptr;
}

void SetFileReferenceConverter(FileReferenceConverter* converter)
{
    s_Converter = converter;
}

FileReferenceConverter* GetFileReferenceConverter()
{
    return s_Converter;
}

void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out)
{
    if (reference.m_PathID == 0 || s_Converter == nullptr)
    {
        out = 0;
        return;
    }
    s_Converter->FileReferenceToInstanceID(reference, out);
}

void InstanceIDToFileReference(InstanceID id, FileReference& out)
{
    if (id == 0 || s_Converter == nullptr)
    {
        out = FileReference{0, 0};
        return;
    }
    s_Converter->InstanceIDToFileReference(id, out);
}
