#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void ReportInvocationError(const core::string& message, InstanceID instanceID)
{
    ReportLogMessage(message.c_str(), 0, "", 0, kLogModeError, instanceID, 0, 0);
}

// The value a boxed result holds, read as T; fallback without a result.
template <typename T>
T UnboxedResult(ScriptingObjectPtr result, T fallback)
{
    if (result == nullptr)
        return fallback;
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(result) + kScriptingObjectHeaderSize, sizeof(value));
    return value;
}

// Asked before anything else: a thread the runtime does not know must not call into it at all.
bool RefuseUnattachedThread()
{
    if (IsCurrentThreadAttachedToScripting())
        return false;
    MOXEL_REPORT("Thread is not attached to scripting runtime", kLogModeErrorNoStackTrace);
    return true;
}

// The static call shared by the six by-name forms, once the method is looked up.
ScriptingObjectPtr CallStaticMethod(MonoMethod* method, void** arguments, ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr thrown = nullptr;
    ScriptingObjectPtr result;
    {
        ScriptingManagedCallScope managedCall;
        result = mono_runtime_invoke(method, nullptr, arguments, &thrown);
    }
    if (exception != nullptr)
        *exception = thrown;
    if (thrown == nullptr)
        return result;
    LogScriptingException(thrown, 0, nullptr);
    return nullptr;
}

ScriptingObjectPtr CallStaticMethodOfClassImpl(ScriptingClassPtr klass, const char* methodName,
                                               void** arguments, ScriptingObjectPtr* exception)
{
    if (RefuseUnattachedThread())
        return nullptr;
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(FormatString("Couldn't call method %s in class %s because it wasn't found.", methodName,
                                 klass != nullptr ? mono_class_get_name(klass) : "")
                        .c_str());
        return nullptr;
    }
    return CallStaticMethod(method, arguments, exception);
}

ScriptingObjectPtr CallEngineStaticMethodImpl(const char* className, const char* methodName, void** arguments,
                                              ScriptingObjectPtr* exception)
{
    if (RefuseUnattachedThread())
        return nullptr;
    MonoMethod* method = FindEngineMethod(className, methodName);
    if (method == nullptr)
    {
        ErrorString(FormatString("Couldn't call method %s because the class %s or method couldn't be found.",
                                 methodName, className)
                        .c_str());
        return nullptr;
    }
    return CallStaticMethod(method, arguments, exception);
}
// notFound names the method, then the class.
ScriptingObjectPtr CallStaticMethodByNameImpl(const char* className, const char* nameSpace,
                                              const char* methodName, void** arguments,
                                              ScriptingObjectPtr* exception, const char* notFound)
{
    if (RefuseUnattachedThread())
        return nullptr;
    MonoMethod* method = FindMethodByNames(nameSpace, className, methodName);
    if (method == nullptr)
    {
        ErrorString(FormatString(notFound, methodName, className).c_str());
        return nullptr;
    }
    return CallStaticMethod(method, arguments, exception);
}
} // namespace

ScriptingInvocation::ScriptingInvocation() : ScriptingInvocation(ScriptingMethodHandle()) {}

ScriptingInvocation::ScriptingInvocation(ScriptingMethodHandle method)
    : m_Method(method), m_Object(nullptr), m_AlternativeTarget(nullptr), m_InstanceID(0),
      m_LogExceptions(true)
{
}

void ScriptingInvocation::Reset()
{
    m_Arguments.Clear();
    m_Method = {};
    m_Object = nullptr;
    m_AlternativeTarget = nullptr;
    m_InstanceID = 0;
    m_LogExceptions = true;
}

void ScriptingInvocation::InitWithMethod(ScriptingMethodHandle method)
{
    Reset();
    m_Method = method;
}

void ScriptingInvocation::InitWithObject(ScriptingObjectPtr object, ScriptingMethodHandle method)
{
    Reset();
    m_Method = method;
    m_Object = object;
}

void ScriptingInvocation::InitWithClassObject(void* alternativeTarget, ScriptingMethodHandle method)
{
    Reset();
    m_Method = method;
    m_AlternativeTarget = alternativeTarget;
}

void ScriptingInvocation::InitWithObjectAndName(ScriptingObjectPtr object, const char* methodName)
{
    Reset();
    m_Object = object;
    if (object != nullptr)
        m_Method = FindScriptingMethodInClass(mono_object_get_class(object), methodName, -1);
}

void ScriptingInvocation::InitWithClassAndName(ScriptingClassPtr klass, const char* methodName)
{
    Reset();
    m_Method = FindScriptingMethodInClass(klass, methodName, -1);
}

void ScriptingInvocation::InitWithNames(const char* assemblyName, const char* nameSpace,
                                        const char* className, const char* methodName)
{
    Reset();
    m_Method = FindScriptingMethodInAssemblyClass(assemblyName, nameSpace, className, methodName);
}

void ScriptingInvocation::InitWithRawMethod(MonoMethod* method)
{
    Reset();
    m_Method = MakeScriptingMethodHandle(method);
}

bool ScriptingInvocation::Check() const
{
    if (m_Method.IsNull())
    {
        ReportInvocationError(core::string("Failed to call function because it was null"), 0);
        return false;
    }
    if (!m_Arguments.MatchesMethod(m_Method))
        return false;
    const bool isInstance = mono_signature_is_instance(mono_method_signature(m_Method.method)) != 0;
    if (isInstance && m_Object == nullptr)
    {
        ReportInvocationError(
            FormatString("Failed to call instance function %s because the no object was provided",
                         mono_method_get_name(m_Method.method)),
            m_InstanceID);
        return false;
    }
    if (!isInstance && m_Object != nullptr)
    {
        ReportInvocationError(FormatString("Failed to call static function %s because an object was provided",
                                           mono_method_get_name(m_Method.method)),
                              m_InstanceID);
        return false;
    }
    return true;
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingObjectPtr* exception)
{
    void* target = m_Object != nullptr ? static_cast<void*>(m_Object) : m_AlternativeTarget;
    ScriptingObjectPtr result = InvokeScriptingMethod(m_Method, target, &m_Arguments, exception);
    if (*exception == nullptr)
        return result;
    if (m_LogExceptions)
        LogScriptingException(*exception, m_InstanceID, nullptr);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingObjectPtr* exception)
{
    if (!Check())
        return nullptr;
    ScriptingObjectPtr local = nullptr;
    return Invoke(exception != nullptr ? exception : &local);
}

bool ScriptingInvocation::InvokeReturningBool(ScriptingObjectPtr* exception)
{
    return UnboxedResult<std::uint8_t>(Invoke(exception), 0) != 0;
}

std::int32_t ScriptingInvocation::InvokeReturningInt(ScriptingObjectPtr* exception)
{
    return UnboxedResult<std::int32_t>(Invoke(exception), 0);
}

MonoString* ScriptingInvocation::InvokeReturningString(ScriptingObjectPtr* exception)
{
    return reinterpret_cast<MonoString*>(Invoke(exception));
}

ScriptingObjectPtr CallStaticMethodOfClass(ScriptingClassPtr klass, const char* methodName, void** arguments)
{
    return CallStaticMethodOfClassImpl(klass, methodName, arguments, nullptr);
}

ScriptingObjectPtr CallStaticMethodOfClassWithException(ScriptingClassPtr klass, const char* methodName,
                                                        void** arguments, ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    return CallStaticMethodOfClassImpl(klass, methodName, arguments, exception);
}

ScriptingObjectPtr CallEngineStaticMethod(const char* className, const char* methodName, void** arguments)
{
    return CallEngineStaticMethodImpl(className, methodName, arguments, nullptr);
}

ScriptingObjectPtr CallEngineStaticMethodWithException(const char* className, const char* methodName,
                                                       void** arguments, ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    return CallEngineStaticMethodImpl(className, methodName, arguments, exception);
}

ScriptingObjectPtr CallStaticMethodByName(const char* className, const char* nameSpace,
                                          const char* methodName, void** arguments)
{
    return CallStaticMethodByNameImpl(
        className, nameSpace, methodName, arguments, nullptr,
        "Couldn't call method %s because the class %s or method couldn't be found.");
}

ScriptingObjectPtr CallStaticMethodByNameWithException(const char* className, const char* nameSpace,
                                                       const char* methodName, void** arguments,
                                                       ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    return CallStaticMethodByNameImpl(className, nameSpace, methodName, arguments, exception,
                                      "Couldn't call method %s because the class %s couldn't be found.");
}
