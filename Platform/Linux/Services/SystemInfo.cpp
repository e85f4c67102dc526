#include "Platform/Linux/Services/SystemInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/Services/KeptText.h"
#include "Platform/Linux/Services/KeyValueLines.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextUtilities.h"
#include "Runtime/Utilities/Word.h"

extern char** environ;

namespace
{
constexpr std::int64_t kMegabyte = 1048576;

// What the program prints on its standard output, when it runs and ends with status 0.
bool RunAndCollectOutput(const char* program, char* const arguments[], std::string& output)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        return false;
    }
    char chunk[256];
    for (;;)
    {
        const ssize_t count = read(pipeEnds[0], chunk, sizeof(chunk));
        if (count > 0)
            output.append(chunk, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

core::string GetDistributionText(const char* lsbReleasePath)
{
    core::string distribution("unknown");
    struct stat info;
    if (lsbReleasePath == nullptr || stat(lsbReleasePath, &info) != 0)
        return distribution;
    char* const arguments[] = {const_cast<char*>(lsbReleasePath), const_cast<char*>("--id"),
                               const_cast<char*>("--release"), nullptr};
    std::string output;
    if (!RunAndCollectOutput(lsbReleasePath, arguments, output))
        return distribution;
    std::istringstream lines(output);
    KeyValueList pairs(kMemDynamicArray);
    ParseKeyValueLines(lines, pairs);
    return FormatString("%s %s", FindKeyValue(pairs, "Distributor ID", true).c_str(),
                        FindKeyValue(pairs, "Release", true).c_str());
}

KeyValueList ReadKeyValueFile(const char* path)
{
    KeyValueList pairs(kMemDynamicArray);
    std::ifstream file(path);
    if (file)
        ParseKeyValueLines(file, pairs);
    return pairs;
}
} // namespace

const char* GetDeviceName()
{
    static KeptText s_HostName;
    if (const char* kept = s_HostName.Get())
        return kept;
    char name[8192];
    if (gethostname(name, sizeof(name)) != 0)
    {
        ErrorString(FormatString("Error getting hostname: %s", strerror(errno)).c_str());
        return "";
    }
    name[sizeof(name) - 1] = '\0';
    return s_HostName.Keep(name);
}

const char* GetDeviceModel()
{
    return "PC";
}

const char* GetOperatingSystemName()
{
    return "Linux";
}

core::string GetOperatingSystem()
{
    struct utsname names;
    if (uname(&names) != 0)
        return core::string();
    return GetOperatingSystemFrom(names, "/usr/bin/lsb_release");
}

core::string GetOperatingSystemFrom(const utsname& names, const char* lsbReleasePath)
{
    const char* architecture = std::strcmp(names.machine, "x86_64") == 0 ? "64bit" : "32bit";
    dynamic_array<core::string> version(kMemDynamicArray);
    Split(core::string(names.release), '.', &version);
    const char* major = version.size() > 0 ? version[0].c_str() : "000";
    const char* minor = version.size() > 1 ? version[1].c_str() : "000";
    return FormatString("%s %s.%s %s %s", names.sysname, major, minor,
                        GetDistributionText(lsbReleasePath).c_str(), architecture);
}

core::string GetProcessorType()
{
    return GetProcessorTypeFrom("/proc/cpuinfo");
}

int GetProcessorFrequencyMHz()
{
    return GetProcessorFrequencyMHzFrom("/proc/cpuinfo");
}

core::string GetProcessorTypeFrom(const char* cpuInfoPath)
{
    return FindKeyValue(ReadKeyValueFile(cpuInfoPath), "model name", false);
}

int GetProcessorFrequencyMHzFrom(const char* cpuInfoPath)
{
    const KeyValueList pairs = ReadKeyValueFile(cpuInfoPath);
    for (const std::pair<core::string, core::string>& pair : pairs)
    {
        if (pair.first == "cpu MHz")
            return static_cast<int>(std::strtol(pair.second.c_str(), nullptr, 10));
    }
    return 0;
}

int GetPhysicalMemoryMB()
{
    const std::int64_t pages = sysconf(_SC_PHYS_PAGES);
    const std::int64_t pageSize = sysconf(_SC_PAGESIZE);
    const std::int64_t megabytes = pages > 0 && pageSize > 0 ? pages * pageSize / kMegabyte : 0;
    return megabytes < 64 ? 64 : static_cast<int>(megabytes);
}

int GetUsedMemoryMB()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
    {
        LogString(
            FormatString("Could not retrieve amount of used RAM, using 0MB. (%s)", strerror(errno)).c_str());
        return 0;
    }
    const std::uint64_t used = (static_cast<std::uint64_t>(info.totalram) - info.freeram) * info.mem_unit;
    return static_cast<int>(used / kMegabyte);
}

int GetUsedMemoryFromPagesMB()
{
    const std::int64_t available = sysconf(_SC_AVPHYS_PAGES);
    if (available <= 0)
        return 0;
    const std::int64_t physical = sysconf(_SC_PHYS_PAGES);
    if (physical <= available)
        return GetPhysicalMemoryMB();
    return static_cast<int>((physical - available) * sysconf(_SC_PAGESIZE) / kMegabyte);
}

const char* GetKernelRelease()
{
    static KeptText s_Release;
    if (const char* kept = s_Release.Get())
        return kept;
    struct utsname names;
    if (uname(&names) != 0)
        return nullptr;
    return s_Release.Keep(names.release);
}

int GetKernelVersionNumber()
{
    struct utsname names;
    if (uname(&names) != 0)
        return -1;
    const long major = std::strtol(names.release, nullptr, 10);
    const char* afterMajor = std::strchr(names.release, '.');
    const long minor = afterMajor != nullptr ? std::strtol(afterMajor + 1, nullptr, 10) : 0;
    return static_cast<int>(major * 100 + minor);
}

std::uint32_t GetExecutableFileSize()
{
    struct stat info;
    if (stat("/proc/self/exe", &info) != 0)
        return 0;
    return static_cast<std::uint32_t>(info.st_size);
}

core::string GetEth0MacAddress()
{
    std::ifstream file("/sys/class/net/eth0/address");
    std::string line;
    if (!file || !std::getline(file, line))
        return core::string();
    return core::string(line.c_str(), line.size());
}
