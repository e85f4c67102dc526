#include "Runtime/Logging/OpenConsoleFile.h"

#include "Platform/Linux/Services/LaunchApplication.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogFile.h"

void OpenConsoleFile()
{
    const char* logPath = GetLogFilePath();
    const core::string path(logPath != nullptr ? logPath : "", kMemString);
    // The log is a document, not a program: its text includes whatever scripts and data logged,
    // so it is opened with the desktop's viewer instead of being executed.
    if (!path.empty())
        OpenWithDefaultApplication(path);
}
