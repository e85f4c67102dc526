#include "Runtime/Mono/ScriptingComponentLookup.h"

#include <cstring>

#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingWrappers.h"

ScriptingObjectPtr FindOwnComponentOfSystemType(GameObject& go, ScriptingObjectPtr type)
{
    ScriptingComponentQuery query;
    query.gameObject = &go;
    query.type = type;
    query.single = true;
    return ScriptingGetComponents(query);
}

namespace
{
// The script class the name stands for: the registered script's, else that of one of the game
// object's script components whose full class name is the name (the last such in list order).
ScriptingClassPtr FindScriptClassByName(const GameObject& go, const char* name)
{
    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    if (bridge == nullptr)
        return nullptr;
    if (Object* script = bridge->FindScriptByClassName(name))
    {
        if (ScriptingClassPtr klass = bridge->GetScriptClass(*script))
            return klass;
    }
    ScriptingClassPtr found = nullptr;
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.component == nullptr || !pair.component->IsDerivedFrom<MonoBehaviour>())
            continue;
        const auto& behaviour = *static_cast<const MonoBehaviour*>(pair.component);
        if (behaviour.GetClass() != nullptr && behaviour.GetScriptFullClassName() == name)
            found = behaviour.GetClass();
    }
    return found;
}
} // namespace

ScriptingObjectPtr FindComponentByTypeName(GameObject& go, const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const TypeInfo* type = FindTypeByName(name);
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Component>()))
        return ScriptingWrapperForObject(go.FindComponentOfType(type));
    ScriptingClassPtr klass = FindScriptClassByName(go, name);
    if (klass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.component == nullptr || !pair.component->IsDerivedFrom<MonoBehaviour>())
            continue;
        auto& behaviour = *static_cast<MonoBehaviour*>(pair.component);
        ScriptingClassPtr own = behaviour.GetClass();
        if (own != nullptr && behaviour.GetInstance() != nullptr &&
            (own == klass || mono_class_is_subclass_of(own, klass, 0) != 0))
            return ScriptingWrapperForObject(&behaviour);
    }
    return nullptr;
}

void StoreScriptingObjectSlot(ScriptingObjectPtr* slot, ScriptingObjectPtr value)
{
    mono_gc_wbarrier_generic_store(slot, value);
}
