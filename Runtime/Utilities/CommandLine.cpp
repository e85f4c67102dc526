#include "Runtime/Utilities/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"
#include "Runtime/Utilities/Word.h"

namespace
{
int s_ArgCount = 0;
char** s_Args = nullptr;
bool s_IsBatchmode = false;
bool s_IsTestRun = false;
bool s_IsAutomated = false;
// Constant-initialised, so static constructors of other files may already use it.
constinit CommandLineStrings s_CustomArguments;

// Whole-argument match of "-name", ASCII case ignored. The dash itself is not a letter, so
// comparing the rest of the argument with the name is the same as comparing with "-name".
bool MatchesOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

bool IsOptionValue(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
        return false;
    if (argument[0] != '-')
        return true;
    // "-" alone and negative numbers are values; anything else starting with '-' is an option.
    return argument[1] == '\0' || (argument[1] >= '0' && argument[1] <= '9');
}

bool HasOption(const char* name)
{
    for (int i = 0; i < s_ArgCount; ++i)
    {
        if (MatchesOption(s_Args[i], name))
            return true;
    }
    return false;
}

CommandLineStrings CollectOptionValues(const char* name)
{
    CommandLineStrings values;
    if (s_ArgCount <= 0)
        return values;
    values.reserve(static_cast<size_t>(s_ArgCount));
    int i = 0;
    while (i < s_ArgCount && !MatchesOption(s_Args[i], name))
        ++i;
    // Only the first occurrence gives values: the walk ends at the first argument that is not one.
    for (++i; i < s_ArgCount && IsOptionValue(s_Args[i]); ++i)
        values.emplace_back(s_Args[i], kMemString);
    return values;
}

void ApplyStackTraceLogTypeOption()
{
    if (!HasOption("stackTraceLogType"))
        return;
    const CommandLineStrings values = CollectOptionValues("stackTraceLogType");
    const char* value = values.empty() ? "" : values[0].c_str();
    // The value is compared byte for byte; an unknown value changes nothing.
    if (std::strcmp(value, "None") == 0)
        SetAllStackTraceLogTypes(kStackTraceNone);
    else if (std::strcmp(value, "ScriptOnly") == 0)
        SetAllStackTraceLogTypes(kStackTraceScriptOnly);
    else if (std::strcmp(value, "Full") == 0)
        SetAllStackTraceLogTypes(kStackTraceFull);
}
} // namespace

void ParseCommandLine(int argc, char** argv)
{
    s_ArgCount = argc;
    s_Args = argv;
    s_IsBatchmode = HasOption("batchmode");
    s_IsTestRun = HasOption("runTests") || HasOption("runEditorTests");
    s_IsAutomated = HasOption("automated");
    ApplyStackTraceLogTypeOption();
}

int GetCommandLineArgCount()
{
    return s_ArgCount;
}

char** GetCommandLineArgs()
{
    return s_Args;
}

bool HasCommandLineArgument(const core::string& name)
{
    return HasOption(name.c_str());
}

CommandLineStrings GetCommandLineOptionValues(const core::string& name)
{
    return CollectOptionValues(name.c_str());
}

core::string GetCommandLineOptionValue(const core::string& name)
{
    CommandLineStrings values = CollectOptionValues(name.c_str());
    if (values.empty())
        return core::string(kMemString);
    return std::move(values[0]);
}

const char* GetCommandLineValueAt(int index, char** argv)
{
    if (argv == nullptr || index < 0)
        return nullptr;
    const char* argument = argv[index];
    return IsOptionValue(argument) ? argument : nullptr;
}

CommandLineStrings GetCommandLineArguments()
{
    CommandLineStrings arguments;
    if (s_ArgCount <= 1)
        return arguments;
    arguments.reserve(static_cast<size_t>(s_ArgCount - 1));
    for (int i = 1; i < s_ArgCount; ++i)
        arguments.emplace_back(s_Args[i], kMemString);
    return arguments;
}

void SetCustomCommandLineArguments(const CommandLineStrings& arguments)
{
    s_CustomArguments = arguments;
}

CommandLineStrings GetCustomCommandLineArguments()
{
    return s_CustomArguments;
}

bool IsBatchmode()
{
    return s_IsBatchmode;
}

void SetIsBatchmode(bool batchmode)
{
    s_IsBatchmode = batchmode;
}

bool IsTestRun()
{
    return s_IsTestRun;
}

bool IsInteractiveSession()
{
    if (s_IsBatchmode || s_IsAutomated)
        return false;
    return !s_IsTestRun;
}

void PrintCommandLine()
{
    for (int i = 0; i < s_ArgCount; ++i)
        LogPrintf("%s\n", s_Args[i]);
}

void AbortBatchmodeOnFailure(const core::string& message)
{
    if (message.empty())
        return;
    ReportLogMessage(message.c_str(), 0, "", 189, kLogModeError, 0, 0, 0);
    if (!s_IsBatchmode)
        return;
    RestoreStdout();
    LogPrintf("\nAborting batchmode due to failure:\n%s\n\n", message.c_str());
    std::exit(1);
}
