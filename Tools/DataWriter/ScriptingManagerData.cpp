#include "Tools/DataWriter/ScriptingManagerData.h"

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
constexpr const char* kEngineAssemblies[] = {"MoxelEngine.dll", "MoxelEditor.dll"};
} // namespace

MonoManager* MakeGameMonoManager(const dynamic_array<core::string>& gameAssemblies)
{
    auto* manager =
        static_cast<MonoManager*>(ProduceObject(TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
    if (manager == nullptr)
        return nullptr;
    dynamic_array<core::string> names(kMemScriptManager);
    for (const char* name : kEngineAssemblies)
        names.push_back(core::string(name));
    for (const core::string& name : gameAssemblies)
        names.push_back(name);
    dynamic_array<std::int32_t> kinds(kMemDynamicArray);
    for (std::size_t i = 0; i < names.size(); ++i)
        kinds.push_back(GetAssemblyKindFromName(i, names[i]));
    manager->SetAssemblies(names, kinds);
    return manager;
}
