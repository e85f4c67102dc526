#include "Runtime/Mono/GameScriptsCheck.h"

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Index 0 is the engine assembly, 1 the engine's reserved slot.
constexpr int kFirstGameAssembly = 2;

bool AreGameAssembliesLoaded(const MonoManager& manager)
{
    bool loaded = true;
    for (int i = kFirstGameAssembly; i < manager.GetAssemblyCount(); ++i)
    {
        if (manager.GetAssembly(i) != nullptr)
            continue;
        ErrorString(FormatString("The game's assembly \"%s\" is missing or could not be loaded.",
                                 manager.GetAssemblyPath(i).c_str())
                        .c_str());
        loaded = false;
    }
    return loaded;
}

bool AreScriptClassesFound(const MonoManager& manager)
{
    bool found = true;
    for (const PPtr<MonoScript>& entry : manager.GetScripts())
    {
        Object* object = entry.IsNull() ? nullptr : InstanceIDToObjectThreadSafe(entry.GetInstanceID(), true);
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<MonoScript>()))
            continue;
        const MonoScript& script = *static_cast<MonoScript*>(object);
        if (script.IsEditorScript() || script.GetClass() != nullptr)
            continue;
        ErrorString(FormatString("The script class %s of the game's data is not in its assembly %s.",
                                 script.GetScriptFullClassName().c_str(), script.GetAssemblyName().c_str())
                        .c_str());
        found = false;
    }
    return found;
}
} // namespace

bool AreGameScriptsLoaded(const MonoManager& manager)
{
    const bool assemblies = AreGameAssembliesLoaded(manager);
    const bool classes = AreScriptClassesFound(manager);
    return assemblies && classes;
}
