#include "Runtime/Mono/ScriptableObjectCreation.h"

#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Utilities/Word.h"

namespace
{
MonoBehaviour* NewUnattachedBehaviour()
{
    return static_cast<MonoBehaviour*>(
        ProduceObject(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The instance of a behaviour that may have been destroyed by its own script code meanwhile.
ScriptingObjectPtr InstanceOf(InstanceID id)
{
    Object* object = InstanceIDToObject(id, false);
    return object != nullptr && object->IsDerivedFrom<MonoBehaviour>()
               ? static_cast<MonoBehaviour*>(object)->GetInstance()
               : nullptr;
}

void LogCreationError(const char* format, const char* name)
{
    ErrorString(FormatString(format, name).c_str());
}

constexpr const char* kNotScriptableMessage =
    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";

} // namespace

void ResetAndAwakeObject(Object& object, bool awake)
{
    object.Reset();
    object.ResetFromOwner();
    if (awake)
        object.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake)
{
    MonoClass* klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
        return nullptr;
    // A behaviour class made this way would be a script component attached to nothing.
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfExists();
    if (common == nullptr || common->scriptableObject == nullptr ||
        !ScriptingClassIsSubclassOfNoInterfaces(klass, common->scriptableObject))
    {
        LogCreationError(kNotScriptableMessage, ScriptingClassFullName(klass).c_str());
        return nullptr;
    }
    MonoBehaviour* behaviour = NewUnattachedBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    const InstanceID id = behaviour->GetInstanceID();
    behaviour->SetClass(klass);
    if (awake && InstanceIDToObject(id, false) == behaviour)
        ResetAndAwakeObject(*behaviour, true);
    return InstanceOf(id);
}

ScriptingObjectPtr CreateScriptableObjectByName(const core::string& className)
{
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? FindMonoScriptByName(manager->GetScripts(), className) : nullptr;
    if (script == nullptr)
    {
        LogCreationError("Instance of %s couldn't be created because there is no script with that name.",
                         className.c_str());
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        LogCreationError(kNotScriptableMessage, className.c_str());
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        LogCreationError("Instance of %s couldn't be created. All script needs to successfully compile first!",
                         className.c_str());
        return nullptr;
    }
    MonoBehaviour* behaviour = NewUnattachedBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    const InstanceID id = behaviour->GetInstanceID();
    behaviour->SetScript(PPtr<MonoScript>(script));
    if (InstanceIDToObject(id, false) == behaviour)
        ResetAndAwakeObject(*behaviour, true);
    return InstanceOf(id);
}

void CreateScriptableObjectForManagedInstance(ScriptingObjectPtr object)
{
    if (object == nullptr || GetScriptingWrapperNativePointer(object) != nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    const char* nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    const bool hasNamespace = nameSpace != nullptr && nameSpace[0] != '\0';
    const core::string message =
        FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     hasNamespace ? nameSpace : "", hasNamespace ? "." : "", name, name);
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
    MonoBehaviour* behaviour = NewUnattachedBehaviour();
    if (behaviour == nullptr)
        return;
    const InstanceID id = behaviour->GetInstanceID();
    behaviour->SetClass(klass, object);
    if (InstanceIDToObject(id, false) == behaviour)
        ResetAndAwakeObject(*behaviour, true);
}
