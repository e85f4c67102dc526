#pragma once
// Test helper: a file-system fixture whose local files are byte strings, so that archive tests
// store hand-made archives (ArchiveByteBuilder.h) and read what writers produced.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Archive/Tests/ArchiveByteBuilder.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestFixture.h"

// The fixture's local handler keeps files as byte strings: tests put archives there directly.
class ArchiveFixture : public FileSystemFixture
{
protected:
    void Put(const std::string& path, const std::string& bytes) { m_Local->files[path] = bytes; }
    std::string Get(const std::string& path) { return m_Local->files[path]; }

    bool OpenRead(FileAccessor& file, const std::string& path, const std::string& bytes)
    {
        Put(path, bytes);
        return file.OpenPath(path.c_str(), kFileRead, 0);
    }
};
