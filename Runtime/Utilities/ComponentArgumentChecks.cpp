#include "Runtime/Utilities/ComponentArgumentChecks.h"

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The lines scripts see on these entries; the managed side's log matching relies on them.
constexpr int kAddByNameFailedLine = 35;
constexpr int kInvalidTypeLine = 54;
constexpr int kBaseBehaviourLine = 61;
constexpr int kNotEngineTypeLine = 71;
constexpr int kAddWithTypeFailedLine = 97;

const char kNoGameObject[] = "AddComponent needs a game object";

void Report(const char* message, int line, int mode, InstanceID instanceID)
{
    ReportLogMessage(message, 0, __FILE__, line, mode, instanceID, 0, 0);
}

InstanceID InstanceIDOf(const GameObject* go)
{
    return go != nullptr ? go->GetInstanceID() : 0;
}
} // namespace

GameObject* CreateGameObjectWithTransform(const char* name)
{
    auto* go = static_cast<GameObject*>(
        ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (go == nullptr)
    {
        ErrorString("Could not create a game object");
        return nullptr;
    }
    go->Reset();
    go->SetName(name != nullptr ? name : "New Game Object");
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    core::string error(kMemString);
    if (AddComponent(*go, "Transform", &error) == nullptr)
    {
        ErrorString(error.c_str());
        DestroyObjectChecked(go, false);
        return nullptr;
    }
    go->SetActive(true);
    return go;
}

Component* AddComponentByName(GameObject* go, const char* className)
{
    core::string error(kMemString);
    Component* component = nullptr;
    if (go == nullptr)
        error = kNoGameObject;
    else
        component = AddComponent(*go, className != nullptr ? className : "", &error);
    if (component == nullptr)
        Report(error.c_str(), kAddByNameFailedLine, kLogModeLog, InstanceIDOf(go));
    return component;
}

Component* AddComponentWithType(GameObject* go, ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        Report("AddComponent asking for invalid type", kInvalidTypeLine, kLogModeWarning, InstanceIDOf(go));
        return nullptr;
    }

    const TypeInfo* behaviourType = GetScriptBehaviourType();
    const ScriptingClassPtr behaviourClass = GetScriptingClassForType(behaviourType);
    if (behaviourClass != nullptr && klass == behaviourClass)
    {
        Report("AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
               "MonoBehaviour and "
               "add it instead.",
               kBaseBehaviourLine, kLogModeError, 0);
        return nullptr;
    }

    const TypeInfo* type = nullptr;
    ScriptingClassPtr scriptClass = nullptr;
    if (behaviourClass != nullptr && ScriptingClassIsSubclassOf(klass, behaviourClass))
    {
        // A script class added from code gets its script asset, as one placed in a scene has.
        FindOrCreateScriptForClass(klass);
        type = behaviourType;
        scriptClass = klass;
    }
    else
    {
        ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
        const char* className = bridge != nullptr ? bridge->GetClassName(klass) : nullptr;
        if (className == nullptr)
            className = "";
        type = FindTypeByName(className, 0);
        if (type == nullptr)
        {
            Report(FormatString("AddComponent asking for \"%s\" which is not a Moxel engine type.", className)
                       .c_str(),
                   kNotEngineTypeLine, kLogModeWarning, 0);
            return nullptr;
        }
    }

    if (go == nullptr)
    {
        Report(kNoGameObject, kAddWithTypeFailedLine, kLogModeLog, 0);
        return nullptr;
    }
    const InstanceID goID = go->GetInstanceID();
    core::string error(kMemString);
    Component* component = AddComponent(*go, type, scriptClass, &error);
    if (component == nullptr && !error.empty())
    {
        // Script code run by the add may have destroyed the game object.
        const InstanceID reported = InstanceIDToObject(goID, false) != nullptr ? goID : 0;
        Report(error.c_str(), kAddWithTypeFailedLine, kLogModeLog, reported);
    }
    return component;
}
