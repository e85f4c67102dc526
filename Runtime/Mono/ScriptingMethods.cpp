#include "Runtime/Mono/ScriptingMethods.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArguments.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The runtime keeps no loader error pending for us to read; it builds an exception that says a
// signature could not be loaded, which is logged like any managed exception.
void LogLoaderError()
{
    LogScriptingExceptionWithoutContext(
        reinterpret_cast<ScriptingObjectPtr>(mono_moxel_loader_get_last_error_and_error_prepare_exception()));
}

bool IsUninstantiatedGenericDefinition(MonoMethod* method)
{
    return moxel_mono_method_is_generic(method) && !moxel_mono_method_is_inflated(method);
}

enum class CandidateMatch
{
    kSkip,
    kFound,
    kUnreadable,
};

CandidateMatch MatchCandidate(MonoMethod* method, const char* name, int parameterCount, int flags)
{
    if (std::strcmp(mono_method_get_name(method), name) != 0)
        return CandidateMatch::kSkip;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
        return CandidateMatch::kUnreadable;
    const int count = static_cast<int>(mono_signature_get_param_count(signature));
    if (parameterCount != -1 && count != parameterCount)
        return CandidateMatch::kSkip;
    if (IsUninstantiatedGenericDefinition(method))
        return CandidateMatch::kSkip;
    if (HasMethodSearchFilter(flags) &&
        !MethodMatchesSearchFlags(flags, mono_signature_is_instance(signature) != 0, count))
        return CandidateMatch::kSkip;
    return CandidateMatch::kFound;
}
} // namespace

bool MethodMatchesSearchFlags(int flags, bool isInstance, int parameterCount)
{
    if ((flags & kScriptingMethodStaticOnly) != 0 && isInstance)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) != 0 && !isInstance)
        return false;
    if ((flags & kScriptingMethodWithoutParameters) != 0 && parameterCount > 0)
        return false;
    return true;
}

bool HasMethodSearchFilter(int flags)
{
    return (flags & (kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly |
                     kScriptingMethodWithoutParameters)) != 0;
}

ScriptingMethodHandle FindScriptingMethodInClassFiltered(ScriptingClassPtr klass, const char* name,
                                                         int parameterCount, int flags)
{
    if (name == nullptr)
        return {};
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            switch (MatchCandidate(method, name, parameterCount, flags))
            {
            case CandidateMatch::kSkip:
                continue;
            case CandidateMatch::kFound:
                return MakeScriptingMethodHandle(method);
            case CandidateMatch::kUnreadable:
                LogLoaderError();
                return {};
            }
        }
        if ((flags & kScriptingMethodThisClassOnly) != 0)
            break;
    }
    return {};
}

ScriptingMethodHandle FindScriptingMethodInClass(ScriptingClassPtr klass, const char* name,
                                                 int parameterCount)
{
    return FindScriptingMethodInClassFiltered(klass, name, parameterCount, 0);
}

ScriptingMethodHandle MakeScriptingMethodHandle(MonoMethod* method)
{
    if (method == nullptr)
        return {};
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
    {
        LogLoaderError();
        return {};
    }
    return {method, static_cast<std::uint8_t>(mono_signature_is_instance(signature) != 0 ? 1 : 0)};
}

ScriptingMethodHandle GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethodHandle method)
{
    if (object == nullptr || method.IsNull())
        return {};
    return MakeScriptingMethodHandle(mono_object_get_virtual_method(object, method.method));
}

void GetScriptingMethodsOfClass(ScriptingClassPtr klass, dynamic_array<ScriptingMethodHandle>& out)
{
    if (klass == nullptr)
        return;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        const ScriptingMethodHandle handle = MakeScriptingMethodHandle(method);
        if (!handle.IsNull())
            out.push_back(handle);
    }
}

const char* ScriptingMethodGetName(ScriptingMethodHandle method)
{
    return mono_method_get_name(method.method);
}

int ScriptingMethodGetParamCount(ScriptingMethodHandle method)
{
    return static_cast<int>(mono_signature_get_param_count(mono_method_signature(method.method)));
}

MonoType* ScriptingMethodGetReturnType(ScriptingMethodHandle method)
{
    return mono_signature_get_return_type(mono_method_signature(method.method));
}

MonoType* ScriptingMethodGetParamType(ScriptingMethodHandle method, int index)
{
    if (index < 0)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method.method);
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
    {
        type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

bool ScriptingMethodHasAttribute(ScriptingMethodHandle method, ScriptingClassPtr attributeClass)
{
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method.method);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodHandle method)
{
    return mono_method_get_class(method.method);
}

ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    return mono_object_new(mono_domain_get(), klass);
}

ScriptingObjectPtr NewScriptingObjectConstructed(ScriptingClassPtr klass, ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr object = NewScriptingObject(klass);
    if (object != nullptr)
        CallDefaultConstructor(object, exception);
    return object;
}

void CallDefaultConstructor(ScriptingObjectPtr object, ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    // Asked first: a thread the runtime does not know must not call into it at all.
    if (!IsCurrentThreadAttachedToScripting())
    {
        MOXEL_REPORT("Thread is not attached to scripting runtime", kLogModeErrorNoStackTrace);
        return;
    }
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
        {
            ErrorString(FormatString("Error looking up signature for method %s.%s",
                                     mono_class_get_name(klass), mono_method_get_name(method))
                            .c_str());
            continue;
        }
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0 ||
            mono_signature_get_param_count(signature) != 0)
            continue;
        ScriptingManagedCallScope managedCall;
        mono_runtime_invoke(method, object, nullptr, exception);
        return;
    }
}

void CallDefaultConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingObjectPtr exception = nullptr;
    CallDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogScriptingExceptionWithoutContext(exception);
}

void InitScriptingObject(ScriptingObjectPtr object)
{
    mono_runtime_object_init(object);
}

unsigned GetScriptingObjectSize(ScriptingObjectPtr object)
{
    return mono_object_get_size(object);
}

ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodHandle method, void* target,
                                         ScriptingArguments* arguments, ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    if (arguments != nullptr && arguments->HasRefusedArgument())
        return nullptr;
    ScriptingManagedCallScope managedCall;
    return mono_runtime_invoke(method.method, target,
                               arguments != nullptr ? arguments->GetArgumentPointers() : nullptr, exception);
}
