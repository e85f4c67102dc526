#include "Runtime/Mono/ScriptingExceptions.h"

#include <atomic>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::atomic<MonoImage*> s_EngineImage{nullptr};

// The runtime aborts the process when asked for an exception class its image does not hold, so
// the class is looked up first and a missing one is reported and replaced by System.Exception.
ScriptingExceptionPtr CreateExceptionFromName(MonoImage* image, const char* nameSpace, const char* className,
                                              const char* message)
{
    if (image == nullptr || mono_class_from_name(image, nameSpace, className) == nullptr)
    {
        ErrorString(FormatString("Exception class %s.%s not found; raising System.Exception instead",
                                 nameSpace, className)
                        .c_str());
        return mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", message);
    }
    return mono_exception_from_name_msg(image, nameSpace, className, message);
}

ScriptingExceptionPtr CreateFormatted(MonoImage* image, const char* nameSpace, const char* className,
                                      const char* format, va_list args)
{
    char message[kScriptingExceptionMessageBufferSize];
    std::vsnprintf(message, sizeof(message), format, args);
    return CreateExceptionFromName(image, nameSpace, className, message);
}
} // namespace

void SetScriptingEngineImage(MonoImage* image)
{
    s_EngineImage.store(image, std::memory_order_release);
}

MonoImage* GetScriptingEngineImage()
{
    return s_EngineImage.load(std::memory_order_acquire);
}

void RaiseScriptingException(ScriptingExceptionPtr exception)
{
    using namespace ScriptingInternalCallDetail;
    // Inside a registered native the exception unwinds the native's frames first, running their
    // destructors; its trampoline raises it. A pinned handle keeps the object in place meanwhile.
    if (IsInsideNative())
        throw PendingException{mono_gchandle_new(reinterpret_cast<MonoObject*>(exception), 1)};
    RaiseWithRuntime(exception);
}

ScriptingExceptionPtr CreateCorlibExceptionV(const char* nameSpace, const char* className, const char* format,
                                             va_list args)
{
    return CreateFormatted(mono_get_corlib(), nameSpace, className, format, args);
}

ScriptingExceptionPtr CreateCorlibException(const char* nameSpace, const char* className, const char* format,
                                            ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr exception = CreateCorlibExceptionV(nameSpace, className, format, args);
    va_end(args);
    return exception;
}

void RaiseCorlibExceptionInNamespaceV(const char* nameSpace, const char* className, const char* format,
                                      va_list args)
{
    RaiseScriptingException(CreateCorlibExceptionV(nameSpace, className, format, args));
}

void RaiseCorlibExceptionInNamespace(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The exception is built before the raise so that va_end runs on the normal path.
    ScriptingExceptionPtr exception = CreateCorlibExceptionV(nameSpace, className, format, args);
    va_end(args);
    RaiseScriptingException(exception);
}

void RaiseCorlibException(const char* className, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    ScriptingExceptionPtr exception = CreateCorlibExceptionV("System", className, format, copy);
    va_end(copy);
    RaiseScriptingException(exception);
}

void RaiseMoxelException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr exception =
        CreateFormatted(GetScriptingEngineImage(), "MoxelEngine", "MoxelException", format, args);
    va_end(args);
    RaiseScriptingException(exception);
}

// Each fixed-class raiser formats, ends its argument list, then raises, so that no va_list is left
// open in the abandoned frame.
#define DEFINE_SYSTEM_RAISER(functionName, nameSpace, className)                                             \
    void functionName(const char* format, ...)                                                               \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        ScriptingExceptionPtr exception = CreateCorlibExceptionV(nameSpace, className, format, args);        \
        va_end(args);                                                                                        \
        RaiseScriptingException(exception);                                                                  \
    }

DEFINE_SYSTEM_RAISER(RaiseArgumentException, "System", "ArgumentException")
DEFINE_SYSTEM_RAISER(RaiseInvalidOperationException, "System", "InvalidOperationException")
DEFINE_SYSTEM_RAISER(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
DEFINE_SYSTEM_RAISER(RaiseNullReferenceExceptionFormatted, "System", "NullReferenceException")
DEFINE_SYSTEM_RAISER(RaiseNotImplementedException, "System", "NotImplementedException")
DEFINE_SYSTEM_RAISER(RaiseInvalidCastException, "System", "InvalidCastException")
DEFINE_SYSTEM_RAISER(RaiseSecurityException, "System.Security", "SecurityException")
#undef DEFINE_SYSTEM_RAISER

#define DEFINE_SYSTEM_CREATOR(functionName, className)                                                       \
    ScriptingExceptionPtr functionName(const char* format, ...)                                              \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        ScriptingExceptionPtr exception = CreateCorlibExceptionV("System", className, format, args);         \
        va_end(args);                                                                                        \
        return exception;                                                                                    \
    }

DEFINE_SYSTEM_CREATOR(CreateArgumentException, "ArgumentException")
DEFINE_SYSTEM_CREATOR(CreateInvalidOperationException, "InvalidOperationException")
DEFINE_SYSTEM_CREATOR(CreateNullReferenceException, "NullReferenceException")
DEFINE_SYSTEM_CREATOR(CreateIndexOutOfRangeException, "IndexOutOfRangeException")
#undef DEFINE_SYSTEM_CREATOR

void RaiseNullReferenceForSelf()
{
    RaiseScriptingException(
        CreateExceptionFromName(mono_get_corlib(), "System", "NullReferenceException", ""));
}

void RaiseNullReferenceIfNull(const void* pointer)
{
    if (pointer != nullptr)
        return;
    RaiseScriptingException(
        CreateExceptionFromName(mono_get_corlib(), "System", "NullReferenceException", "(null)"));
}

ScriptingExceptionPtr CreateArgumentNullException(const char* argumentName)
{
    return mono_get_exception_argument_null(argumentName);
}

void RaiseArgumentNullException(const char* argumentName)
{
    RaiseScriptingException(CreateArgumentNullException(argumentName));
}

void RaiseObjectDisposedException(MonoString* objectName, MonoString* message)
{
    RaiseScriptingException(mono_exception_from_name_two_strings(
        mono_get_corlib(), "System", "ObjectDisposedException", objectName, message));
}
