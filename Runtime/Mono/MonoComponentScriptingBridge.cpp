#include "Runtime/Mono/MonoComponentScriptingBridge.h"

#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A System.Type object of the runtime keeps its MonoType right after the object header.
constexpr std::size_t kReflectionTypeOffset = kScriptingObjectHeaderSize;

MonoBehaviour& AsBehaviour(Component& component)
{
    return static_cast<MonoBehaviour&>(component);
}

const MonoBehaviour& AsBehaviour(const Component& component)
{
    return static_cast<const MonoBehaviour&>(component);
}

MonoScript* AsScript(Object& object)
{
    return object.IsDerivedFrom(TypeOf<MonoScript>()) ? static_cast<MonoScript*>(&object) : nullptr;
}

MonoMethod* AttributeHelperMethod(MonoImage* engineImage, const char* name)
{
    MonoClass* helper = engineImage != nullptr ? mono_class_from_name(engineImage, kEngineManagedNamespace,
                                                                      "AttributeHelperEngine")
                                               : nullptr;
    return helper != nullptr ? mono_class_get_method_from_name(helper, name, 1) : nullptr;
}
} // namespace

ScriptingClassPtr ScriptingClassFromSystemType(MonoObject* type)
{
    if (type == nullptr)
        return nullptr;
    MonoType* monoType = nullptr;
    std::memcpy(&monoType, reinterpret_cast<const char*>(type) + kReflectionTypeOffset, sizeof(monoType));
    return monoType != nullptr ? mono_class_from_mono_type(monoType) : nullptr;
}

MonoComponentScriptingBridge::MonoComponentScriptingBridge(MonoManager& manager)
    : m_Manager(manager),
      m_GetRequiredComponents(AttributeHelperMethod(manager.GetEngineImage(), "GetRequiredComponents")),
      m_GetParentTypeDisallowingMultipleInclusion(
          AttributeHelperMethod(manager.GetEngineImage(), "GetParentTypeDisallowingMultipleInclusion"))
{
}

ScriptingClassPtr MonoComponentScriptingBridge::GetBehaviourClass(const Component& behaviour)
{
    return AsBehaviour(behaviour).GetClass();
}

core::string MonoComponentScriptingBridge::GetBehaviourScriptClassName(const Component& behaviour)
{
    return AsBehaviour(behaviour).GetScriptClassName();
}

bool MonoComponentScriptingBridge::IsBehaviourDestroyNotified(const Component& behaviour)
{
    return AsBehaviour(behaviour).IsDestroyNotified();
}

void MonoComponentScriptingBridge::SetBehaviourScript(Component& behaviour, InstanceID script)
{
    AsBehaviour(behaviour).SetScript(PPtr<MonoScript>(script));
}

void MonoComponentScriptingBridge::SetBehaviourClass(Component& behaviour, ScriptingClassPtr klass)
{
    AsBehaviour(behaviour).SetClass(klass);
}

void MonoComponentScriptingBridge::CopyBehaviourScript(Component& copy, const Component& source)
{
    AsBehaviour(copy).CopyScriptFrom(static_cast<const MonoBehaviour&>(source));
}

Object* MonoComponentScriptingBridge::FindScriptForClass(ScriptingClassPtr klass)
{
    return m_Manager.FindMonoScriptForClass(klass);
}

Object* MonoComponentScriptingBridge::FindScriptByClassName(const char* name)
{
    return m_Manager.FindMonoScriptByClassName(core::string(name != nullptr ? name : "", kMemTempAlloc));
}

ScriptingClassPtr MonoComponentScriptingBridge::GetScriptClass(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetClass() : nullptr;
}

core::string MonoComponentScriptingBridge::GetScriptClassName(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetScriptClassName() : core::string();
}

int MonoComponentScriptingBridge::GetScriptTypeStatus(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetScriptTypeStatus() : kScriptTypeNotCompiled;
}

bool MonoComponentScriptingBridge::IsEditorScript(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr && monoScript->IsEditorScript();
}

ScriptingClassPtr MonoComponentScriptingBridge::GetScriptingClassForType(const TypeInfo* type)
{
    return m_Manager.GetScriptingClassForType(type);
}

bool MonoComponentScriptingBridge::IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    return klass == parent || mono_class_is_subclass_of(klass, parent, 1) != 0;
}

const char* MonoComponentScriptingBridge::GetClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : nullptr;
}

const char* MonoComponentScriptingBridge::GetClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_class_get_namespace(klass) : nullptr;
}

MonoObject* MonoComponentScriptingBridge::InvokeAttributeHelper(MonoMethod* method, ScriptingClassPtr klass)
{
    if (method == nullptr || klass == nullptr)
        return nullptr;
    void* arguments[1] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(klass))};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception == nullptr)
        return result;
    char* name = mono_method_full_name(method, 0);
    ErrorString(FormatString("Reading the component attributes of '%s' failed in %s.",
                             mono_class_get_name(klass), name != nullptr ? name : "")
                    .c_str());
    mono_moxel_g_free(name);
    return nullptr;
}

bool MonoComponentScriptingBridge::GetRequiredComponents(ScriptingClassPtr klass,
                                                         dynamic_array<ScriptingClassPtr>& out)
{
    MonoObject* result = InvokeAttributeHelper(m_GetRequiredComponents, klass);
    if (result == nullptr)
        return false;
    const char* array = reinterpret_cast<const char*>(result);
    std::uintptr_t count = 0;
    std::memcpy(&count, array + kScriptingArrayLengthOffset, sizeof(count));
    for (std::uintptr_t i = 0; i < count; ++i)
    {
        MonoObject* type = nullptr;
        std::memcpy(&type, array + kScriptingArrayElementsOffset + i * sizeof(MonoObject*), sizeof(type));
        if (!out.push_back(ScriptingClassFromSystemType(type)))
            return false;
    }
    return true;
}

ScriptingClassPtr
MonoComponentScriptingBridge::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    return ScriptingClassFromSystemType(
        InvokeAttributeHelper(m_GetParentTypeDisallowingMultipleInclusion, klass));
}
