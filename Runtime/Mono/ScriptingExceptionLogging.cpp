#include "Runtime/Mono/ScriptingExceptionLogging.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr char kFrameLocationStart[] = "(at ";
constexpr std::size_t kFrameLocationStartLength = sizeof(kFrameLocationStart) - 1;

// The runtime's UTF-8 copy of a managed string, freed with it.
class RuntimeUtf8
{
public:
    explicit RuntimeUtf8(MonoString* string) : m_Text(string != nullptr ? mono_string_to_utf8(string) : nullptr) {}
    ~RuntimeUtf8()
    {
        if (m_Text != nullptr)
            mono_moxel_g_free(m_Text);
    }
    RuntimeUtf8(const RuntimeUtf8&) = delete;
    RuntimeUtf8& operator=(const RuntimeUtf8&) = delete;
    const char* Text() const { return m_Text != nullptr ? m_Text : ""; }

private:
    char* m_Text;
};

struct FrameLocation
{
    core::string path;
    int line = 0;
};

// The location of the frame whose "(at " begins at start: the path up to the last ':' that digits
// follow before the frame's closing ')', the last on the frame's line (or before the line's end),
// so that paths may hold ':' and parentheses. False when the frame has none.
bool ParseFrameLocation(const char* start, FrameLocation& out)
{
    const char* pathStart = start + kFrameLocationStartLength;
    const char* lineEnd = std::strchr(pathStart, '\n');
    if (lineEnd == nullptr)
        lineEnd = pathStart + std::strlen(pathStart);
    const char* end = lineEnd;
    while (end > pathStart && end[-1] != ')')
        --end;
    end = end > pathStart ? end - 1 : lineEnd;
    for (const char* colon = end; colon-- > pathStart;)
    {
        if (*colon != ':' || colon + 1 >= end || colon[1] < '0' || colon[1] > '9')
            continue;
        out.path.assign(pathStart, static_cast<std::size_t>(colon - pathStart));
        for (std::size_t i = 0; i < out.path.size(); ++i)
        {
            if (out.path[i] == '\\')
                out.path[i] = '/';
        }
        out.line = static_cast<int>(std::strtol(colon + 1, nullptr, 10));
        return true;
    }
    return false;
}

// A path without ':' is relative to the project; one under the current directory is the project's.
bool IsProjectPath(const core::string& path, const core::string& currentDirectory)
{
    if (!currentDirectory.empty() && currentDirectory.size() <= path.size() &&
        std::strncmp(path.c_str(), currentDirectory.c_str(), currentDirectory.size()) == 0)
        return true;
    return path.find(':') == core::string::npos;
}
} // namespace

void ParseStackTraceLocation(const char* stackTrace, int& line, core::string& file)
{
    if (!HasFileSystem() || stackTrace == nullptr || std::strlen(stackTrace) <= 3)
        return;
    const char* first = std::strstr(stackTrace, kFrameLocationStart);
    if (first == nullptr || first[kFrameLocationStartLength] == '\0')
        return;
    FrameLocation location;
    if (!ParseFrameLocation(first, location))
        return;
    file = location.path;
    line = location.line;
    const core::string currentDirectory = GetCurrentDirectory();
    if (location.path.empty() || IsProjectPath(location.path, currentDirectory))
        return;
    for (const char* next = std::strstr(first + kFrameLocationStartLength, kFrameLocationStart); next != nullptr;
         next = std::strstr(next + kFrameLocationStartLength, kFrameLocationStart))
    {
        FrameLocation later;
        if (ParseFrameLocation(next, later) && later.path.find(':') == core::string::npos)
        {
            file = later.path;
            line = later.line;
            return;
        }
    }
}

void ExtractScriptingExceptionText(ScriptingObjectPtr exception, ScriptingExceptionText& out)
{
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    const CommonScriptingClasses* common = GetMonoManager() != nullptr ? GetCommonScriptingClasses() : nullptr;
    if (common != nullptr && !common->stackTraceUtilityExtractStringFromExceptionInternal.IsNull())
    {
        ScriptingInvocation invocation(common->stackTraceUtilityExtractStringFromExceptionInternal);
        invocation.SetLogExceptions(false);
        invocation.Arguments().AddObject(exception);
        invocation.Arguments().AddOutArgument(&message);
        invocation.Arguments().AddOutArgument(&stackTrace);
        ScriptingObjectPtr thrown = nullptr;
        invocation.Invoke(&thrown);
        if (thrown != nullptr)
        {
            ErrorString(FormatString("Couldn't extract exception string from exception (another exception of class "
                                     "'%s' was thrown while processing the stack trace)",
                                     mono_class_get_name(mono_object_get_class(thrown)))
                            .c_str());
            return;
        }
    }

    const RuntimeUtf8 messageText(message);
    out.message.assign(messageText.Text());
    const RuntimeUtf8 traceText(stackTrace);
    out.file.clear();
    out.line = -1;
    if (traceText.Text()[0] != '\0')
    {
        PostprocessStackTrace(traceText.Text(), out.strippedStackTrace);
        ParseStackTraceLocation(out.strippedStackTrace.c_str(), out.line, out.file);
    }
    out.stackTrace.assign(traceText.Text());
    out.errorNum = 0;
}

void LogScriptingException(ScriptingObjectPtr exception, InstanceID context, const char* prefix)
{
    ScriptingExceptionText text;
    ExtractScriptingExceptionText(exception, text);
    core::string message(prefix != nullptr ? prefix : "", kMemString);
    message.append(text.message);

    LogMessageRecord record{};
    record.message = message.c_str();
    record.strippedStackTrace = text.strippedStackTrace.c_str();
    record.stackTrace = text.stackTrace.c_str();
    record.errorNum = text.errorNum;
    record.file = text.file.c_str();
    record.line = text.line;
    record.mode = kLogModeScriptException;
    record.instanceID = context;
    DispatchLogMessage(record);
}

void LogScriptingExceptionWithoutContext(ScriptingObjectPtr exception)
{
    LogScriptingException(exception, 0, nullptr);
}
