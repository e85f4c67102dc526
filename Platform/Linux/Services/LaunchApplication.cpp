#include "Platform/Linux/Services/LaunchApplication.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Forks and runs argv[0] (searched on PATH when searchPath is set) in the child. The child reports
// a failed exec and ends without running the parent's exit handlers.
bool SpawnDetached(char* const argv[], bool searchPath)
{
    const pid_t child = fork();
    if (child < 0)
    {
        ErrorString(
            FormatString("LaunchApplication failed to launch %s: %s", argv[0], strerror(errno)).c_str());
        return false;
    }
    if (child == 0)
    {
        if (searchPath)
            execvp(argv[0], argv);
        else
            execv(argv[0], argv);
        ErrorString(FormatString("Error: execv(%s): %s", argv[0], strerror(errno)).c_str());
        _exit(127);
    }
    return true;
}
} // namespace

bool LaunchApplication(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    char* const argv[] = {const_cast<char*>(path), nullptr};
    return SpawnDetached(argv, false);
}

bool OpenFileWithDefaultViewer(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    char viewer[] = "xdg-open";
    char* const argv[] = {viewer, const_cast<char*>(path), nullptr};
    return SpawnDetached(argv, true);
}
