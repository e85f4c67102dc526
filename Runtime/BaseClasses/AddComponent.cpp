#include "Runtime/BaseClasses/AddComponent.h"

#include <cstdint>

#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TransformSlotOperations.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

MessageIdentifier kOnDidAddComponent;

namespace
{
constexpr ClassID kTransformClassID = 4;
constexpr int kHideFlagsNotEditable = 8;
constexpr const char kEngineNamespace[] = "MoxelEngine";
constexpr const char kEnginePrefix[] = "MoxelEngine.";

struct RegisterAddComponentMessages
{
    RegisterAddComponentMessages()
    {
        RegisterMessageIdentifier(&kOnDidAddComponent, "OnDidAddComponent", MessageIdentifier::kNoOptions,
                                  TypeOf<Component>(), nullptr);
    }
} s_RegisterAddComponentMessages;

const TypeInfo* TransformType()
{
    return GetCoreClassType(kTransformClassID);
}

// Whether the map still holds this very object under its ID: script code run in the middle of an
// add may have destroyed it.
Object* FindLiveObject(InstanceID id)
{
    const InstanceIdMap* map = GetInstanceIdMap();
    if (id == 0 || map == nullptr)
        return nullptr;
    InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() ? found->value : nullptr;
}

bool IsAlive(InstanceID id, const Object* object)
{
    return object != nullptr && FindLiveObject(id) == object;
}

void SetError(core::string* error, const core::string& message)
{
    if (error != nullptr)
        error->assign(message);
}

// The first entry (list order) whose class derives from any class of the list.
const ComponentPair* FindFirstConflictingPair(const GameObject& go, const ComponentTypeList& conflicts)
{
    if (conflicts.empty())
        return nullptr;
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        for (const TypeInfo* conflict : conflicts)
        {
            if (TypeInfo::IsTypeIndexDerivedFrom(pair.typeIndex, conflict))
                return &pair;
        }
    }
    return nullptr;
}

bool HasComponentDerivedFrom(const GameObject& go, const TypeInfo* type)
{
    return CountDerivedComponents(go, type) > 0;
}

bool IsPendingDerivedFrom(const ComponentsToAdd& pending, const TypeInfo* type)
{
    for (const ComponentToAdd& entry : pending)
    {
        if (entry.type->IsDerivedFrom(type))
            return true;
    }
    return false;
}

bool IsPendingOfScriptClass(const ComponentsToAdd& pending, ScriptingClassPtr required)
{
    for (const ComponentToAdd& entry : pending)
    {
        ScriptingClassPtr klass =
            entry.scriptClass != nullptr ? entry.scriptClass : GetScriptingClassForType(entry.type);
        if (klass != nullptr && (klass == required || ScriptingClassIsSubclassOf(klass, required)))
            return true;
    }
    return false;
}

bool HasComponentOfScriptClass(const GameObject& go, ScriptingClassPtr required)
{
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.component != nullptr && ComponentIsOfClass(*pair.component, required))
            return true;
    }
    return false;
}

// The engine class a managed class stands for, when it lives in the engine's namespace and names a
// component class.
const TypeInfo* EngineComponentForScriptClass(ComponentScriptingBridge& bridge, ScriptingClassPtr klass)
{
    const char* nameSpace = bridge.GetClassNamespace(klass);
    if (nameSpace == nullptr ||
        (StrICmp(nameSpace, kEngineNamespace) != 0 && !BeginsWith(nameSpace, kEnginePrefix)))
        return nullptr;
    const char* name = bridge.GetClassName(klass);
    const TypeInfo* type = name != nullptr ? FindTypeByName(name) : nullptr;
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<Component>()))
        return nullptr;
    return type;
}

core::string ScriptClassDisplayName(ScriptingClassPtr klass)
{
    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    if (bridge == nullptr || klass == nullptr)
        return core::string();
    // A class known to the host without a script asset is named by its managed class.
    if (Object* script = bridge->FindScriptForClass(klass))
        return bridge->GetScriptClassName(*script);
    const char* name = bridge->GetClassName(klass);
    return core::string(name != nullptr ? name : "");
}

const char* ClassNameOf(ScriptingClassPtr klass)
{
    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    const char* name = bridge != nullptr && klass != nullptr ? bridge->GetClassName(klass) : nullptr;
    return name != nullptr ? name : "";
}
} // namespace

Component* AddComponent(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass,
                        core::string* error)
{
    if (type == nullptr)
        return nullptr;
    ComponentsToAdd plan(kMemTempAlloc);
    ComponentsToAdd pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(go, type, scriptClass, plan, pending, error) || plan.empty())
        return nullptr;

    // Each planned component is made in turn; one that cannot be made leaves the others, and the
    // result is the last one, the requested class itself.
    const InstanceID goID = go.GetInstanceID();
    Component* result = nullptr;
    for (const ComponentToAdd& entry : plan)
    {
        Object* script = entry.scriptClass != nullptr ? FindScriptForClass(entry.scriptClass) : nullptr;
        core::string message;
        result = CreateAndAttachComponent(go, entry.type, entry.scriptClass, script,
                                          error != nullptr ? &message : nullptr);
        if (error != nullptr && !message.empty())
            error->append(message);
        if (!IsAlive(goID, &go))
        {
            // Script code destroyed the game object, and its components with it: nothing is left to
            // add to.
            if (error != nullptr)
                error->append(
                    FormatString("The game object was destroyed while a '%s' component was added to it.",
                                 entry.type->name));
            return nullptr;
        }
    }
    return result;
}

Component* AddComponent(GameObject& go, const char* className, core::string* error)
{
    const char* name = className != nullptr ? className : "";
    if (BeginsWith(name, kEnginePrefix))
        name += sizeof(kEnginePrefix) - 1;

    const TypeInfo* type = FindTypeByName(name);
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Component>()))
        return AddComponent(go, type, nullptr, error);

    if (ComponentScriptingBridge* bridge = GetComponentScriptingBridge())
    {
        if (Object* script = bridge->FindScriptByClassName(name))
            return AddComponent(go, GetScriptBehaviourType(), bridge->GetScriptClass(*script), error);
    }

    if (type != nullptr)
        SetError(error,
                 FormatString("Can't add component because '%s' is not derived from Component.", name));
    else
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", name));
    return nullptr;
}

void AddComponentsV(GameObject& go, const char* firstClassName, va_list names)
{
    if (firstClassName == nullptr)
        return;
    core::string error(kMemString);
    for (const char* name = firstClassName; name != nullptr; name = va_arg(names, const char*))
    {
        if (AddComponent(go, name, &error) == nullptr)
            ErrorString(error.c_str());
    }
}

void AddComponents(GameObject& go, const char* firstClassName, ...)
{
    va_list names;
    va_start(names, firstClassName);
    AddComponentsV(go, firstClassName, names);
    va_end(names);
}

bool CanAddComponent(const GameObject& go, const TypeInfo* type)
{
    if (type == nullptr)
        return false;
    if (HasComponentDerivedFrom(go, type) && !AllowsMultipleInclusion(type))
        return false;
    if (const ComponentPair* conflict = FindFirstConflictingPair(go, FindConflictingComponents(type)))
        return conflict->component == nullptr;
    return true;
}

Component* FindConflictingComponent(GameObject& go, const TypeInfo* type)
{
    if (type == nullptr)
        return nullptr;
    const ComponentPair* conflict = FindFirstConflictingPair(go, FindConflictingComponents(type));
    return conflict != nullptr ? conflict->component : nullptr;
}

bool AddingComponentAddsTransform(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass)
{
    if (type == nullptr)
        return false;
    ComponentsToAdd plan(kMemTempAlloc);
    ComponentsToAdd pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(go, type, scriptClass, plan, pending, nullptr))
        return false;
    for (const ComponentToAdd& entry : plan)
    {
        if (entry.type->IsDerivedFrom(TransformType()))
            return true;
    }
    return false;
}

void ResetAndAwake(Object& object)
{
    object.Reset();
    object.ResetFromOwner();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

bool CollectComponentsToAdd(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass,
                            ComponentsToAdd& plan, ComponentsToAdd& pending, core::string* error)
{
    if (type == nullptr)
        return false;
    if (go.IsDestroying())
    {
        SetError(error, core::string("Can't add component to object that is being destroyed."));
        return false;
    }
    if (!type->IsDerivedFrom(TypeOf<Component>()))
    {
        SetError(error,
                 FormatString("Can't add component because '%s' is not derived from Component.", type->name));
        return false;
    }

    const ComponentTypeList& conflicts = FindConflictingComponents(type);
    if (const ComponentPair* existing = FindFirstConflictingPair(go, conflicts))
    {
        // A null entry ends the test without refusing.
        if (existing->component != nullptr)
        {
            SetError(error, FormatString(
                                "Can't add component '%s' to %s because it conflicts with the existing '%s' "
                                "derived component!",
                                type->name, go.GetName(), existing->component->GetTypeInfo()->name));
            return false;
        }
    }
    if (!pending.empty())
    {
        for (const ComponentToAdd& entry : pending)
        {
            for (const TypeInfo* conflict : conflicts)
            {
                if (entry.type->IsDerivedFrom(conflict))
                {
                    SetError(error,
                             FormatString("Can't add component '%s' to %s because it conflicts with the '%s' "
                                          "derived component!",
                                          type->name, go.GetName(), conflict->name));
                    return false;
                }
            }
        }
    }
    if (!CanAddComponent(go, type))
    {
        SetError(error,
                 FormatString("Can't add component '%s' to %s because such a component is already added to "
                              "the game object!",
                              type->name, go.GetName()));
        return false;
    }
    if (go.IsPersistent() && (go.GetHideFlags() & kHideFlagsNotEditable) != 0)
    {
        SetError(error,
                 FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                              "and can only be modified through an AssetPostprocessor.",
                              type->name, go.GetName()));
        return false;
    }
    if (type->isAbstract)
    {
        SetError(error,
                 FormatString("Cannot add component of type '%s' because it is abstract. Add component of "
                              "type that is derived from '%s' instead.",
                              type->name, type->name));
        return false;
    }

    if (!pending.push_back(ComponentToAdd{type, scriptClass}))
    {
        SetError(error, core::string("Adding components: out of memory."));
        return false;
    }
    for (const TypeInfo* required : FindRequiredComponents(type))
    {
        if (HasComponentDerivedFrom(go, required) || IsPendingDerivedFrom(pending, required))
            continue;
        if (!CheckRequiredComponentNotAbstract(go, required, error) ||
            !CollectComponentsToAdd(go, required, nullptr, plan, pending, error))
            return false;
    }

    if (type != GetScriptBehaviourType())
    {
        if (plan.push_back(ComponentToAdd{type, scriptClass}))
            return true;
        SetError(error, core::string("Adding components: out of memory."));
        return false;
    }

    if (Object* script = FindScriptForClass(scriptClass))
    {
        if (!CanAddScriptBehaviour(script, error))
            return false;
    }
    ScriptingClassPtr attributed = nullptr;
    ScriptingClassPtr existing = nullptr;
    if (CheckScriptSingleInstance(go, scriptClass, attributed, existing))
    {
        if (!CollectRequiredScriptComponents(go, scriptClass, plan, pending, error))
            return false;
        if (plan.push_back(ComponentToAdd{type, scriptClass}))
            return true;
        SetError(error, core::string("Adding components: out of memory."));
        return false;
    }
    if (error != nullptr)
    {
        const core::string scriptName = ScriptClassDisplayName(scriptClass);
        if (attributed == existing)
            error->assign(
                FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                             scriptName.c_str(), go.GetName(), ClassNameOf(attributed)));
        else
            error->assign(FormatString(
                "Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                "GameObject can only contain one '%s' component.",
                scriptName.c_str(), go.GetName(), ClassNameOf(existing), ClassNameOf(attributed)));
    }
    return false;
}

bool CollectRequiredScriptComponents(GameObject& go, ScriptingClassPtr scriptClass, ComponentsToAdd& plan,
                                     ComponentsToAdd& pending, core::string* error)
{
    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    if (bridge == nullptr || scriptClass == nullptr)
        return true;
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    if (!bridge->GetRequiredComponents(scriptClass, required))
        return true;
    for (ScriptingClassPtr klass : required)
    {
        if (klass == nullptr || IsPendingOfScriptClass(pending, klass) ||
            HasComponentOfScriptClass(go, klass))
            continue;
        const TypeInfo* type = EngineComponentForScriptClass(*bridge, klass);
        ScriptingClassPtr collectedClass = nullptr;
        if (type == nullptr)
        {
            // A script class without a script asset cannot be added; it is passed over.
            Object* script = bridge->FindScriptForClass(klass);
            if (script == nullptr)
                continue;
            type = GetScriptBehaviourType();
            collectedClass = bridge->GetScriptClass(*script);
        }
        if (!CheckRequiredComponentNotAbstract(go, type, error) ||
            !CollectComponentsToAdd(go, type, collectedClass, plan, pending, error))
            return false;
    }
    return true;
}

bool CheckRequiredComponentNotAbstract(GameObject& go, const TypeInfo* required, core::string* error)
{
    if (!required->isAbstract)
        return true;
    if (error != nullptr)
    {
        dynamic_array<const TypeInfo*> concrete(kMemTempAlloc);
        FindAllDerivedClasses(required, concrete, 1);
        core::string names;
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            if (i != 0)
                names.append(" or ");
            names.append("'");
            names.append(concrete[i]->name);
            names.append("'");
        }
        error->assign(
            FormatString("Adding component failed. Add required component of type %s to the game object "
                         "'%s' first.",
                         names.c_str(), go.GetName()));
    }
    return false;
}

bool CheckScriptSingleInstance(GameObject& go, ScriptingClassPtr scriptClass, ScriptingClassPtr& attributed,
                               ScriptingClassPtr& existing)
{
    attributed = nullptr;
    existing = nullptr;
    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    if (bridge == nullptr || scriptClass == nullptr)
        return true;
    attributed = bridge->GetParentTypeDisallowingMultipleInclusion(scriptClass);
    if (attributed == nullptr)
        return true;
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.component == nullptr || !IsScriptBehaviour(*pair.component))
            continue;
        ScriptingClassPtr klass = GetScriptBehaviourClass(*pair.component);
        if (klass != nullptr && ScriptingClassIsSubclassOf(klass, attributed))
        {
            existing = klass;
            return false;
        }
    }
    return true;
}

bool CanAddScriptBehaviour(Object* script, core::string* error)
{
    if (script == nullptr)
    {
        SetError(error, core::string("Can't add script behaviour because the script couldn't be found."));
        return false;
    }
    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    const int status = bridge != nullptr ? bridge->GetScriptTypeStatus(*script) : kScriptTypeNotCompiled;
    if (status == kScriptTypeMonoBehaviour)
        return true;
    if (error == nullptr)
        return false;
    const char* name = script->GetName();
    if (status == kScriptTypeClassNotFound)
        error->assign(
            FormatString("Can't add script behaviour %s. The scripts file name does not match the name of "
                         "the class defined in the script!",
                         name));
    else if (bridge != nullptr && bridge->IsEditorScript(*script))
        error->assign(
            FormatString("Can't add script behaviour %s because it is an editor script. To attach a script "
                         "it needs to be outside the 'Editor' folder.",
                         name));
    else if (status == kScriptTypeNotCompiled)
        error->assign(
            FormatString("Script %s has not finished compilation yet. Please wait until compilation of the "
                         "script has finished and try again.",
                         name));
    else if (status == kScriptTypeAbstract)
        error->assign(
            FormatString("Can't add script behaviour %s. The script class can't be abstract!", name));
    else if (status == kScriptTypeInterface)
        error->assign(FormatString("Can't add script behaviour %s. The script can't be an interface!", name));
    else if (status == kScriptTypeGeneric)
        error->assign(
            FormatString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name));
    else
        error->assign(FormatString(
            "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name));
    return false;
}

bool ComponentIsOfClass(const Component& component, ScriptingClassPtr klass)
{
    ScriptingClassPtr own = IsScriptBehaviour(component) ? GetScriptBehaviourClass(component)
                                                         : GetScriptingClassForType(component.GetTypeInfo());
    return own != nullptr && klass != nullptr && (own == klass || ScriptingClassIsSubclassOf(own, klass));
}

bool SetScriptAndCheckAlive(Component& behaviour, ScriptingClassPtr scriptClass, Object* script)
{
    const InstanceID id = behaviour.GetInstanceID();
    if (ComponentScriptingBridge* bridge = GetComponentScriptingBridge())
    {
        if (script != nullptr)
            bridge->SetBehaviourScript(behaviour, script->GetInstanceID());
        else
            bridge->SetBehaviourClass(behaviour, scriptClass);
    }
    // The very object must still be registered: the caller goes on using its pointer.
    return IsAlive(id, &behaviour);
}

Component* CreateAndAttachComponent(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass,
                                    Object* script, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    if (!type->IsDerivedFrom(TypeOf<Component>()))
    {
        SetError(error,
                 FormatString("Can't add component because '%s' is not derived from Component.", type->name));
        return nullptr;
    }
    const TypeInfo* transformType = TransformType();
    if (type == transformType && go.FindComponentOfExactType(transformType) != nullptr)
    {
        SetError(error, FormatString("Can't add a %s component because one is already added.", type->name));
        return nullptr;
    }
    Object* made = ProduceObject(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
    {
        SetError(error, FormatString("Failure to create component of type '%s' (0x%08X)", type->name,
                                     static_cast<unsigned>(type->classID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(made);
    component->Reset();

    if (type->IsDerivedFrom(transformType) && go.FindComponentOfType(transformType) != nullptr)
    {
        const TransformSlotOperations* operations = GetTransformSlotOperations();
        if (operations == nullptr || operations->replaceTransformComponent == nullptr ||
            !operations->replaceTransformComponent(go, *component))
        {
            SetError(error, FormatString("Can't replace the transform of %s with a %s component.",
                                         go.GetName(), type->name));
            DeleteObject(component);
            return nullptr;
        }
    }
    else
    {
        const bool attached = type->IsDerivedFrom(transformType) ? go.InsertComponentAtFront(component)
                                                                 : go.AddComponentInternal(component);
        if (!attached)
        {
            SetError(error, FormatString("Failure to create component of type '%s' (0x%08X)", type->name,
                                         static_cast<unsigned>(type->classID)));
            DeleteObject(component);
            return nullptr;
        }
        if (type == GetScriptBehaviourType() && !SetScriptAndCheckAlive(*component, scriptClass, script))
            return nullptr;
        component->Reset();
        component->ResetFromOwner();
    }

    const InstanceID id = component->GetInstanceID();
    MessageData data = {TypeOf<Component>(), reinterpret_cast<std::uintptr_t>(component), nullptr};
    go.SendMessageAny(kOnDidAddComponent, data);
    // A receiver may have destroyed the new component (or its game object with it).
    if (!IsAlive(id, component))
        return nullptr;
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Script code run while it woke may have destroyed it.
    return IsAlive(id, component) ? component : nullptr;
}
