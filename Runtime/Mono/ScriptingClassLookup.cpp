#include "Runtime/Mono/ScriptingClassLookup.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The nested type of that exact name, or null.
ScriptingClassPtr FindNestedType(ScriptingClassPtr outer, const char* name, std::size_t length)
{
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(outer, &iterator))
    {
        const char* nestedName = mono_class_get_name(nested);
        if (std::strlen(nestedName) == length && std::memcmp(nestedName, name, length) == 0)
            return nested;
    }
    return nullptr;
}

// The core library alone while no MonoManager lists assemblies.
MonoClass* FindClassInLoadedAssemblies(const char* className, const char* nameSpace)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindClassInLoadedAssemblies(className, nameSpace)
                              : mono_class_from_name(mono_get_corlib(), nameSpace, className);
}

// One of the engine assembly's AttributeHelperEngine queries, with the class's System.Type.
MonoObject* InvokeAttributeHelper(ScriptingMethodHandle CommonScriptingClasses::*query, ScriptingClassPtr klass)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common == nullptr || klass == nullptr || (common->*query).IsNull())
        return nullptr;
    ScriptingInvocation invocation(common->*query);
    invocation.Arguments().AddObject(ScriptingClassToSystemType(klass));
    ScriptingObjectPtr exception = nullptr;
    return invocation.Invoke(&exception);
}
} // namespace

ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return FindScriptingClassInAssembly(assemblyName, nameSpace, name);

    const core::string outerName(name, static_cast<std::size_t>(slash - name), kMemTempAlloc);
    ScriptingClassPtr current = FindScriptingClassInAssembly(assemblyName, nameSpace, outerName.c_str());
    const char* part = slash + 1;
    while (current != nullptr && *part != '\0')
    {
        const char* end = std::strchr(part, '/');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - part) : std::strlen(part);
        current = FindNestedType(current, part, length);
        if (end == nullptr)
            break;
        part = end + 1;
    }
    return current;
}

ScriptingClassPtr RequireScriptingClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyName, nameSpace, name);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find type [%s]%s.%s", assemblyName, nameSpace, name).c_str());
    return klass;
}

ScriptingMethodHandle FindScriptingMethod(const char* assemblyName, const char* nameSpace,
                                          const char* className, const char* methodName)
{
    return FindScriptingMethodByName(FindScriptingClass(assemblyName, nameSpace, className), methodName);
}

ScriptingMethodHandle RequireScriptingMethod(const char* assemblyName, const char* nameSpace,
                                             const char* className, const char* methodName)
{
    const ScriptingMethodHandle method = FindScriptingMethod(assemblyName, nameSpace, className, methodName);
    if (method.IsNull())
        ErrorString(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace,
                                 className)
                        .c_str());
    return method;
}

ScriptingMethodHandle FindScriptingMethodInAssemblyClass(const char* assemblyName, const char* nameSpace,
                                                         const char* className, const char* methodName)
{
    return FindScriptingMethodByName(FindScriptingClassInAssembly(assemblyName, nameSpace, className),
                                     methodName);
}

ScriptingMethodHandle FindScriptingMethodByName(ScriptingClassPtr klass, const char* methodName)
{
    if (klass == nullptr)
        return {};
    return FindScriptingMethodInClass(klass, methodName, -1);
}

ScriptingMethodHandle FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* methodName, int flags)
{
    if (klass == nullptr)
        return {};
    // The search walks the bases itself unless flag 8 keeps it in the class.
    return FindScriptingMethodInClassFiltered(klass, methodName, -1, flags);
}

ScriptingMethodHandle FindScriptingMethodBelowClass(const char* methodName, ScriptingClassPtr klass,
                                                    ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr;)
    {
        const ScriptingMethodHandle method =
            FindScriptingMethodInClassFiltered(current, methodName, -1, kScriptingMethodThisClassOnly);
        if (!method.IsNull())
            return method;
        current = mono_class_get_parent(current);
        if (current == stopClass)
            break;
    }
    return {};
}

ScriptingClassPtr GetFirstNonGenericClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        if (current == stopClass || (!ScriptingClassIsGeneric(current) && !ScriptingClassIsInflated(current)))
            return current;
    }
    return stopClass;
}

MonoMethod* FindMethodByNames(const char* nameSpace, const char* className, const char* methodName)
{
    MonoClass* klass = FindClassInLoadedAssemblies(className, nameSpace);
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* FindEngineMethod(const char* className, const char* methodName)
{
    for (const char* nameSpace : {"MoxelEngine", "MoxelEditor", "MoxelEditorInternal"})
    {
        if (MonoClass* klass = FindClassInLoadedAssemblies(className, nameSpace))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

ScriptingClassPtr GetDisallowingParentScriptClass(ScriptingClassPtr klass)
{
    return ScriptingClassFromSystemType(
        InvokeAttributeHelper(&CommonScriptingClasses::attributeHelperGetParentTypeDisallowingMultipleInclusion, klass));
}

MonoArray* GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    return reinterpret_cast<MonoArray*>(
        InvokeAttributeHelper(&CommonScriptingClasses::attributeHelperGetRequiredComponents, klass));
}

int GetDefaultScriptExecutionOrder(ScriptingClassPtr klass)
{
    MonoObject* order = InvokeAttributeHelper(&CommonScriptingClasses::attributeHelperGetDefaultExecutionOrderFor, klass);
    if (order == nullptr)
        return 0;
    std::int32_t value;
    std::memcpy(&value, mono_object_unbox(order), sizeof(value));
    return value;
}
