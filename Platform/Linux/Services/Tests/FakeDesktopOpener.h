#pragma once
// Test helper: a stand-in desktop opener. While it lives, an "xdg-open" of its own scratch folder
// comes first on PATH; every run appends one line to the record: its argument count and then each
// argument, each followed by '|'.

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"

// Waits up to five seconds for a file that a child writes, and gives its first line.
inline std::string WaitForFirstLine(const std::string& path)
{
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        std::ifstream file(path);
        std::string text;
        if (file && std::getline(file, text))
            return text;
        usleep(10000);
    }
    return "<no file>";
}

// A shell script of the given body at path, with the mode given.
inline void WriteShellScript(const std::string& path, const std::string& body, mode_t mode = 0755)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), mode);
}

class FakeDesktopOpener
{
public:
    FakeDesktopOpener()
    {
        if (!m_Folder.IsValid())
            return;
        const std::string record = RecordPath();
        WriteShellScript(m_Folder / "xdg-open",
                         "printf '%s|' \"$#\" \"$@\" >> \"" + record + "\"; echo >> \"" + record + "\"\n");
        const char* path = getenv("PATH");
        m_Path = std::make_unique<ScopedEnvironmentVariable>(
            "PATH", (m_Folder.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());
    }

    bool IsValid() const { return m_Path != nullptr; }
    const ScratchFolder& Folder() const { return m_Folder; }

    // The first run's line, waited for; "<no file>" when the opener did not run.
    std::string WaitForFirstRun() const { return WaitForFirstLine(RecordPath()); }

    // Every run's line so far.
    std::vector<std::string> Runs() const
    {
        std::vector<std::string> runs;
        std::ifstream record(RecordPath());
        std::string line;
        while (std::getline(record, line))
            runs.push_back(line);
        return runs;
    }

private:
    std::string RecordPath() const { return m_Folder / "opener.runs"; }

    ScratchFolder m_Folder;
    std::unique_ptr<ScopedEnvironmentVariable> m_Path;
};
