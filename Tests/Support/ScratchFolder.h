#pragma once
// Test helper: a fresh folder from mkdtemp under /tmp, with small helpers to fill it, removed with
// everything inside (links as links) when the helper goes away.

#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = "/tmp/moxel-scratch-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        if (!m_Path.empty())
            nftw(m_Path.c_str(), &RemoveItem, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool IsValid() const { return !m_Path.empty(); }
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }

    bool MakeDirectory(const std::string& relative) const
    {
        return mkdir((*this / relative).c_str(), 0755) == 0;
    }
    bool MakeFile(const std::string& relative, const std::string& contents = "") const
    {
        FILE* file = std::fopen((*this / relative).c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
        return std::fclose(file) == 0 && ok;
    }

private:
    static int RemoveItem(const char* path, const struct stat*, int type, struct FTW*)
    {
        return type == FTW_DP ? rmdir(path) : unlink(path);
    }

    std::string m_Path;
};

// Restores the working directory when it goes away.
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory(const std::string& path)
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof(buffer)) != nullptr)
            m_Previous = buffer;
        m_Changed = chdir(path.c_str()) == 0;
    }
    ~ScopedWorkingDirectory()
    {
        if (!m_Previous.empty() && chdir(m_Previous.c_str()) != 0)
            std::perror("chdir");
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    bool Changed() const { return m_Changed; }

private:
    std::string m_Previous;
    bool m_Changed = false;
};
