// Managed classes and methods found by name through the MonoManager's assemblies.

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The image of the already loaded assembly of the simple name, null when none is.
MonoImage* FindLoadedAssemblyImage(const core::string& assemblyName)
{
    const std::size_t length = assemblyName.size();
    const bool dll = length >= 4 && std::strcmp(assemblyName.c_str() + length - 4, ".dll") == 0;
    const core::string simpleName = dll ? core::string(assemblyName.c_str(), length - 4) : assemblyName;
    MonoAssemblyNameStorage storage;
    if (!mono_assembly_name_parse(simpleName.c_str(), AssemblyNameIn(storage)))
        return nullptr;
    MonoAssembly* assembly = mono_assembly_loaded(AssemblyNameIn(storage));
    return assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
}
} // namespace

ScriptingClassPtr MonoManager::FindClassInAssembly(const core::string& className, const core::string& nameSpace,
                                                   const core::string& assemblyName) const
{
    if (!IsMonoRuntimeInitialized())
        return nullptr;
    MonoImage* image = nullptr;
    if (assemblyName == "mscorlib.dll")
        image = mono_get_corlib();
    else if (const int index = GetAssemblyIndexFromAssemblyName(assemblyName); index >= 0)
        image = static_cast<std::size_t>(index) < m_ScriptImages.size() ? m_ScriptImages[index] : nullptr;
    else
        image = FindLoadedAssemblyImage(assemblyName);
    return image != nullptr ? mono_class_from_name(image, nameSpace.c_str(), className.c_str()) : nullptr;
}

ScriptingClassPtr MonoManager::FindClassInLoadedAssemblies(const char* className, const char* nameSpace) const
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className))
        return klass;
    for (MonoImage* image : m_ScriptImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr MonoManager::GetEngineClass(const char* className, bool quiet) const
{
    return GetClassFromEngineImage(className, "MoxelEngine", quiet);
}

ScriptingClassPtr MonoManager::GetClassFromEngineImage(const char* className, const char* nameSpace, bool quiet) const
{
    MonoImage* engine = GetEngineImage();
    ScriptingClassPtr klass = engine != nullptr ? mono_class_from_name(engine, nameSpace, className) : nullptr;
    if (klass == nullptr && !quiet)
        ErrorString(
            FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", className)
                .c_str());
    return klass;
}

ScriptingClassPtr MonoManager::FindClassCaseInsensitive(const char* className, const char* nameSpace) const
{
    for (MonoImage* image : m_ScriptImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name_case(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

MonoMethod* FindMethodInImage(MonoImage* image, const char* nameSpace, const char* className,
                              const char* methodName)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

void PostprocessStackTrace(const char* stackTrace, core::string& out)
{
    if (GetMonoManager() == nullptr)
        return;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common == nullptr || common->stackTraceUtilityPostprocessStacktrace.IsNull())
        return;
    ScriptingInvocation invocation(common->stackTraceUtilityPostprocessStacktrace);
    invocation.Arguments().AddString(stackTrace);
    invocation.Arguments().AddBoolean(true);
    ScriptingObjectPtr exception = nullptr;
    MonoString* processed = invocation.InvokeReturningString(&exception);
    if (exception == nullptr)
        ScriptingStringToEngineString(out, processed);
}
