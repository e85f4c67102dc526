#pragma once
// Test helper: a fresh folder made with mkdtemp under a given parent (the system temporary folder
// by default), removed with everything in it when the helper goes away. Symbolic links inside are
// removed as links; their targets are left alone.

#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* parent = "/tmp")
    {
        std::string pattern = std::string(parent) + "/moxel-local-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }

    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            nftw(m_Path.c_str(), &RemoveItem, 16, FTW_DEPTH | FTW_PHYS);
    }

    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool IsValid() const { return !m_Path.empty(); }
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

    // Writes the bytes to a file, replacing what was there.
    static bool WriteFile(const std::string& path, const std::string& bytes)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && written;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::string bytes;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return bytes;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
        return bytes;
    }

    static bool Exists(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }

private:
    static int RemoveItem(const char* path, const struct stat*, int type, struct FTW*)
    {
        if (type == FTW_DP)
            rmdir(path);
        else
            unlink(path);
        return 0;
    }

    std::string m_Path;
};
