#include "Runtime/Logging/LogFile.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constinit std::atomic<PlayerLogFileSettingQuery> s_SettingQuery = nullptr;
constinit std::atomic<char*> s_LogFilePath = nullptr;
constinit std::atomic<FILE*> s_CleanedLogFile = nullptr;

// The default is chosen once: two threads racing to open it would truncate each other's file.
std::once_flag s_DefaultChoice;

// Duplicate of the console's descriptor taken before the first redirection, so that RestoreStdout
// returns to it; -1 when none.
int s_SavedStdoutDescriptor = -1;

// Guards s_SavedStdoutDescriptor. Built on first use and never destroyed: messages arrive up to process exit.
Mutex& GetSavedStdoutLock()
{
    alignas(Mutex) static unsigned char s_Storage[sizeof(Mutex)];
    static Mutex* s_Lock = new (s_Storage) Mutex();
    return *s_Lock;
}

void SaveStdout()
{
    Mutex::AutoLock lock(GetSavedStdoutLock());
    if (s_SavedStdoutDescriptor != -1)
        return;
    fflush(stdout);
    s_SavedStdoutDescriptor = dup(STDOUT_FILENO);
}

// Points descriptors 1 and 2 at file. What the streams still buffer goes to the old targets first.
void RedirectStandardDescriptors(FILE* file, const char* path)
{
    fflush(stdout);
    fflush(stderr);
    const int descriptor = fileno(file);
    if (dup2(descriptor, STDOUT_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stdout to the console file %s.\n", path);
    if (dup2(descriptor, STDERR_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stderr to the console file %s.\n", path);
}

// Creates path and its missing parents; an existing folder is fine. Plain POSIX calls until the
// runtime's file helpers are available here.
void CreateDirectoryRecursive(const core::string& path)
{
    core::string prefix(path);
    char* text = prefix.data();
    for (size_t i = 1; i <= prefix.size(); ++i)
    {
        if (text[i] != '/' && text[i] != '\0')
            continue;
        const char saved = text[i];
        text[i] = '\0';
        mkdir(text, 0755);
        text[i] = saved;
    }
}

void RememberLogFilePath(const char* path)
{
    const size_t length = std::strlen(path);
    auto* copy = static_cast<char*>(MOXEL_MALLOC_NULL(kMemLog, length + 1));
    if (copy == nullptr)
        return;
    std::memcpy(copy, path, length + 1);
    char* previous = s_LogFilePath.exchange(copy, std::memory_order_acq_rel);
    MOXEL_FREE(kMemLog, previous);
}

void ChooseDefaultOnce(PlayerLogFileSetting setting)
{
    // The entry point may have chosen an output since the caller looked.
    if (IsLogOutputStreamSet())
        return;
    if (setting == kPlayerLogFileNotWanted)
    {
        SetLogOutputStreamIfUnset(stdout);
        return;
    }
    const char* home = getenv("HOME");
    if (home == nullptr || *home == '\0')
    {
        // Without a home folder there is nowhere to put the file; asking again at every message
        // would only repeat the same answer.
        SetLogOutputStreamIfUnset(stdout);
        return;
    }

    const core::string folder = AppendPathName(core::string(home), core::string(".config/moxel3d"));
    CreateDirectoryRecursive(folder);
    const char* fromEnvironment = getenv("MOXEL_LOG_FILE");
    const core::string path = fromEnvironment != nullptr && *fromEnvironment != '\0'
                                  ? core::string(fromEnvironment)
                                  : AppendPathName(folder, core::string("Player.log"));

    FILE* file = fopen(path.c_str(), "w+");
    if (file == nullptr)
    {
        // Dropping every message until the file can be opened would lose the log; standard
        // output keeps it.
        fprintf(stderr, "Failed to open the log file %s: %s. Logging to standard output.\n", path.c_str(),
                std::strerror(errno));
        SetLogOutputStreamIfUnset(stdout);
        return;
    }
    SaveStdout();
    if (!SetLogOutputStreamIfUnset(file))
    {
        fclose(file);
        return;
    }
    RememberLogFilePath(path.c_str());
    RedirectStandardDescriptors(file, path.c_str());
}

bool CleanedLogPrinter(int logType, const char* format, va_list args)
{
    (void)logType;
    FILE* file = s_CleanedLogFile.load(std::memory_order_acquire);
    if (file == nullptr)
        return false;
    vfprintf(file, format, args);
    fflush(file);
    return true;
}
} // namespace

void SetPlayerLogFileSettingQuery(PlayerLogFileSettingQuery query)
{
    s_SettingQuery.store(query, std::memory_order_release);
}

void RedirectLogOutput(const char* path)
{
    SaveStdout();
    if (path == nullptr || *path == '\0' || std::strcmp(path, "-") == 0)
    {
        SetLogOutputStream(stdout);
        return;
    }
    FILE* file = fopen(path, "w");
    if (file == nullptr)
    {
        const int error = errno;
        core::string message =
            FormatString("Failed to open the log file %s for writing: %s", path, std::strerror(error));
        ErrorString(message.c_str());
        return;
    }
    // The previous output stays open: another thread may be writing to it right now.
    SetLogOutputStream(file);
    RedirectStandardDescriptors(file, path);
}

void RestoreStdout()
{
    Mutex::AutoLock lock(GetSavedStdoutLock());
    fflush(stdout);
    if (s_SavedStdoutDescriptor == -1)
        return;
    dup2(s_SavedStdoutDescriptor, STDOUT_FILENO);
    close(s_SavedStdoutDescriptor);
    s_SavedStdoutDescriptor = -1;
    // The stream takes the console's current position. The position it had when it was saved
    // would be behind whatever reached the console since (the log itself when it stayed on
    // standard output), and the next write would overwrite it. Terminals and pipes refuse the
    // seek; that changes nothing, and the error state is cleared after it either way.
    fseek(stdout, 0, SEEK_CUR);
    clearerr(stdout);
}

void AddCleanedLogFile(FILE* file)
{
    if (file == nullptr)
        return;
    s_CleanedLogFile.store(file, std::memory_order_release);
    // One printer serves whichever file is current; adding it twice would write every entry twice.
    RemoveLogPrinter(&CleanedLogPrinter);
    AddLogPrinter(&CleanedLogPrinter);
}

const char* GetLogFilePath()
{
    const char* path = s_LogFilePath.load(std::memory_order_acquire);
    return path != nullptr ? path : "";
}

FILE* ChooseDefaultLogOutput()
{
    const PlayerLogFileSettingQuery query = s_SettingQuery.load(std::memory_order_acquire);
    const PlayerLogFileSetting setting = query != nullptr ? query() : kPlayerSettingsNotLoaded;
    if (setting == kPlayerSettingsNotLoaded)
        return stdout;
    std::call_once(s_DefaultChoice, ChooseDefaultOnce, setting);
    return GetLogOutputStream();
}

void CleanupLogFile()
{
    CleanupLogPrinters();
    MOXEL_FREE(kMemLog, s_LogFilePath.exchange(nullptr, std::memory_order_acq_rel));
}
