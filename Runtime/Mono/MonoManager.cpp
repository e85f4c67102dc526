#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/Word.h"

namespace
{
MonoManager* s_MonoManager = nullptr;

// Where the engine's managed classes live, searched in this order.
const char* const kEngineNamespaces[] = {
    "MoxelEngine",           "MoxelEngine.Audio", "MoxelEngine.Playables", "MoxelEngine.Playables.Audio",
    "MoxelEngine.U2D",       "MoxelEngine.AI",    "MoxelEngine.Profiling", "MoxelEngine.VR",
    "MoxelEngine.Rendering", "MoxelEngine.Video",
};

bool EndsWith(const core::string& text, const char* suffix)
{
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && std::memcmp(text.data() + text.size() - length, suffix, length) == 0;
}
struct ImageSearch
{
    const core::string* name;
    MonoImage* found;
};

void MatchLoadedAssembly(void* assembly, void* userData)
{
    ImageSearch& search = *static_cast<ImageSearch*>(userData);
    if (search.found != nullptr)
        return;
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    const char* name = image != nullptr ? mono_image_get_name(image) : nullptr;
    if (name != nullptr && *search.name == name)
        search.found = image;
}

// The image of the already loaded assembly of that simple name, null when none is loaded.
MonoImage* FindLoadedImage(const core::string& name)
{
    ImageSearch search{&name, nullptr};
    mono_assembly_foreach(&MatchLoadedAssembly, &search);
    return search.found;
}
} // namespace

MonoManager::MonoManager(MonoImage* engineImage)
    : m_EngineImage(engineImage),
      m_MonoBehaviourClass(engineImage != nullptr
                               ? mono_class_from_name(engineImage, kEngineManagedNamespace, "MonoBehaviour")
                               : nullptr),
      m_ObjectClass(engineImage != nullptr
                        ? mono_class_from_name(engineImage, kEngineManagedNamespace, "Object")
                        : nullptr),
      m_Scripts(kMemScriptManager), m_Assemblies(kMemScriptManager)
{
}

bool MonoManager::AddScriptAssembly(const char* name, MonoImage* image)
{
    return m_Assemblies.push_back(ScriptAssembly{core::string(name, kMemScriptManager), image});
}

MonoClass* MonoManager::FindClassInAssembly(const core::string& className, const core::string& nameSpace,
                                            const core::string& assemblyName) const
{
    MonoImage* image = nullptr;
    bool listed = false;
    if (assemblyName == "mscorlib.dll")
    {
        image = mono_get_corlib();
        listed = true;
    }
    for (std::size_t i = 0; !listed && i < m_Assemblies.size(); ++i)
    {
        if (m_Assemblies[i].name == assemblyName)
        {
            image = m_Assemblies[i].image;
            listed = true;
        }
    }
    if (!listed && !assemblyName.empty())
    {
        const core::string bare =
            EndsWith(assemblyName, ".dll")
                ? core::string(assemblyName.c_str(), assemblyName.size() - 4, kMemTempAlloc)
                : assemblyName;
        image = FindLoadedImage(bare);
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

MonoClass* MonoManager::FindClassInLoadedAssemblies(const char* className, const char* nameSpace) const
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className))
        return klass;
    for (const ScriptAssembly& assembly : m_Assemblies)
    {
        if (MonoClass* klass = mono_class_from_name(assembly.image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

bool MonoManager::InsertScriptInstanceID(InstanceID id)
{
    if (id == 0)
        return true;
    InstanceID* position = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), id);
    if (position != m_Scripts.end() && *position == id)
        return true;
    const std::size_t index = static_cast<std::size_t>(position - m_Scripts.begin());
    if (!m_Scripts.push_back(id))
        return false;
    std::rotate(m_Scripts.begin() + index, m_Scripts.end() - 1, m_Scripts.end());
    return true;
}

MonoScript* MonoManager::ScriptAt(std::size_t index) const
{
    const InstanceID id = m_Scripts[index];
    if (id == 0)
        return nullptr;
    return static_cast<MonoScript*>(InstanceIDToObjectOfType(id, TypeOf<MonoScript>()));
}

MonoScript* MonoManager::FindMonoScriptForClass(ScriptingClassPtr klass) const
{
    for (std::size_t i = 0; i < m_Scripts.size(); ++i)
    {
        MonoScript* script = ScriptAt(i);
        if (script != nullptr && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

MonoScript* MonoManager::FindMonoScriptByClassName(const core::string& name) const
{
    const char* text = name.c_str();
    const char* dot = std::strrchr(text, '.');
    const core::string nameSpace =
        dot != nullptr ? core::string(text, static_cast<std::size_t>(dot - text), kMemTempAlloc)
                       : core::string();
    const core::string className = dot != nullptr ? core::string(dot + 1, kMemTempAlloc) : name;
    for (std::size_t i = 0; i < m_Scripts.size(); ++i)
    {
        MonoScript* script = ScriptAt(i);
        if (script == nullptr || script->GetScriptClassName() != className)
            continue;
        if (dot == nullptr || script->GetNamespace() == nameSpace)
            return script;
    }
    return nullptr;
}

MonoClass* MonoManager::FindEngineClassByName(const char* name) const
{
    if (m_EngineImage == nullptr || name == nullptr)
        return nullptr;
    for (const char* nameSpace : kEngineNamespaces)
    {
        if (MonoClass* klass = mono_class_from_name(m_EngineImage, nameSpace, name))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr MonoManager::GetScriptingClassForType(const TypeInfo* type) const
{
    if (m_ObjectClass == nullptr)
        return nullptr;
    // A class without a managed class of its own takes that of its nearest base that has one.
    for (const TypeInfo* t = type; t != nullptr; t = t->base)
    {
        MonoClass* klass = FindEngineClassByName(t->name);
        if (klass != nullptr &&
            (klass == m_ObjectClass || mono_class_is_subclass_of(klass, m_ObjectClass, 0)))
            return klass;
    }
    return nullptr;
}

MonoManager* GetMonoManagerPtr()
{
    return s_MonoManager;
}

void SetMonoManager(MonoManager* manager)
{
    s_MonoManager = manager;
}

int ClassifyScriptClass(MonoClass* klass, MonoClass* monoBehaviourClass)
{
    if (klass == nullptr)
        return kScriptTypeMissing;
    // An interface is abstract too, so it is told apart first.
    if (mono_moxel_class_is_interface(klass))
        return kScriptTypeInterface;
    if (mono_moxel_class_is_abstract(klass))
        return kScriptTypeAbstract;
    if (mono_class_is_generic(klass) || mono_class_is_inflated(klass))
        return kScriptTypeGeneric;
    if (monoBehaviourClass != nullptr && klass != monoBehaviourClass &&
        mono_class_is_subclass_of(klass, monoBehaviourClass, 0))
        return kScriptTypeUsable;
    return kScriptTypeNotABehaviour;
}

core::string GetScriptTypeWarning(int scriptType, const core::string& className)
{
    const char* format = nullptr;
    switch (scriptType)
    {
    case kScriptTypeNotCompiled:
        format = "The class named '%s' is not yet initialized!";
        break;
    case kScriptTypeNotABehaviour:
        format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        break;
    case kScriptTypeClassNameMismatch:
        format = "The class named '%s' does not exist!";
        break;
    case kScriptTypeAbstract:
        format = "The class named '%s' is abstract. The script class can't be abstract!";
        break;
    case kScriptTypeInterface:
        format = "The class named '%s' is an interface. The script can't be an interface!";
        break;
    case kScriptTypeGeneric:
        format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
        break;
    case kScriptTypeMissing:
        return core::string("The referenced script on this Behaviour is missing!");
    default:
        return core::string();
    }
    return FormatString(format, className.empty() ? "Unknown" : className.c_str());
}
