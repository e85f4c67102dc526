#include "Platform/Linux/Services/LaunchApplication.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

extern char** environ;

namespace
{
const char kDesktopOpener[] = "xdg-open";

enum SpawnOutcome
{
    kSpawned,
    kNoProcess, // fork failed
    kNotRun,    // the program could not be executed
};

struct SpawnResult
{
    SpawnOutcome outcome;
    int error;
};

// The argument vector: the program, then the arguments; it points into the strings it was made
// from, which outlive it.
std::vector<char*> MakeArgumentVector(const std::string& program, std::vector<std::string>& arguments)
{
    std::vector<char*> vector;
    vector.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);
    return vector;
}

// The files that running program means: the program itself when it names a path, else the program
// in each folder of PATH in turn, as execvp searches.
std::vector<std::string> GetProgramCandidates(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    size_t start = 0;
    for (;;)
    {
        const size_t end = folders.find(':', start);
        std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return candidates;
}

// Waits for the child and gives its wait status.
bool WaitForChild(pid_t child, int& status)
{
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}

SpawnResult SpawnAndWait(const std::string& program, char* const argv[])
{
    pid_t child = -1;
    const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0)
        return {error == EAGAIN || error == ENOMEM ? kNoProcess : kNotRun, error};
    int status = 0;
    if (!WaitForChild(child, status))
        return {kNotRun, errno};
    return {kSpawned, 0};
}

// Starts the program in a grandchild whose parent ends at once, so that init reaps it. Between
// fork and exec the children only make system calls (a forked copy of a threaded process may find
// any lock taken); a failure travels back as an errno over a pipe that a successful exec closes.
SpawnResult SpawnDetached(const std::string& program, char* const argv[])
{
    const std::vector<std::string> candidates = GetProgramCandidates(program);
    std::vector<const char*> paths;
    for (const std::string& candidate : candidates)
        paths.push_back(candidate.c_str());

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {kNoProcess, errno};
    const pid_t middle = fork();
    if (middle < 0)
    {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return {kNoProcess, error};
    }
    if (middle == 0)
    {
        close(report[0]);
        const pid_t grandchild = _Fork();
        if (grandchild == 0)
        {
            int error = ENOENT;
            for (const char* path : paths)
            {
                execve(path, argv, environ);
                // As execvp does: a program found but not runnable is the reason to give.
                if (errno != ENOENT && errno != ENOTDIR)
                    error = errno;
            }
            const int message[2] = {kNotRun, error};
            (void)!write(report[1], message, sizeof(message));
            _exit(127);
        }
        if (grandchild < 0)
        {
            const int message[2] = {kNoProcess, errno};
            (void)!write(report[1], message, sizeof(message));
        }
        _exit(0);
    }

    close(report[1]);
    int status = 0;
    WaitForChild(middle, status);
    int message[2] = {kSpawned, 0};
    ssize_t received = 0;
    do
        received = read(report[0], message, sizeof(message));
    while (received < 0 && errno == EINTR);
    close(report[0]);
    if (received != static_cast<ssize_t>(sizeof(message)))
        return {kSpawned, 0};
    return {static_cast<SpawnOutcome>(message[0]), message[1]};
}

bool Launch(const std::string& program, std::vector<std::string> arguments, bool waitForExit,
            const char* noProcessMessage)
{
    const std::vector<char*> argv = MakeArgumentVector(program, arguments);
    const SpawnResult result =
        waitForExit ? SpawnAndWait(program, argv.data()) : SpawnDetached(program, argv.data());
    if (result.outcome == kNoProcess)
    {
        ErrorString(FormatString(noProcessMessage, program.c_str(), strerror(result.error)).c_str());
        return false;
    }
    if (result.outcome == kNotRun)
    {
        ErrorString(FormatString("Error: execv(%s): %s", program.c_str(), strerror(result.error)).c_str());
        return false;
    }
    return true;
}

std::string ToStd(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}
} // namespace

bool LaunchApplication(const core::string& application, const dynamic_array<core::string>& arguments,
                       bool quoteArguments, bool waitForExit)
{
    std::vector<std::string> list;
    for (const core::string& argument : arguments)
    {
        std::string& item = list.emplace_back();
        if (quoteArguments)
            item.push_back('"');
        item.append(argument.c_str(), argument.size());
        if (quoteArguments)
            item.push_back('"');
    }
    return Launch(ToStd(application), std::move(list), waitForExit,
                  "LaunchApplication failed to launch %s (%s)");
}

bool LaunchApplication(const core::string& argument, const core::string& application)
{
    dynamic_array<core::string> arguments(kMemDynamicArray);
    arguments.push_back(argument);
    return LaunchApplication(application, arguments, false, false);
}

core::string GetDesktopOpenerCommand()
{
    return core::string(kDesktopOpener);
}

bool OpenWithDefaultApplication(const core::string& target)
{
    return Launch(kDesktopOpener, {ToStd(target)}, false, "LaunchApplication failed to launch %s (%s)");
}

void PlatformOpenURL(const core::string& url)
{
    if (!url.empty() && url[0] == '-')
    {
        ErrorString(FormatString("Refusing to open the URL \"%s\": it begins with '-'", url.c_str()).c_str());
        return;
    }
    Launch(kDesktopOpener, {ToStd(url)}, false, "Error spawning child process for %s: %s");
}
