#include "Runtime/Mono/ObjectBindings.h"

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
Object* EngineObject(ScriptingObjectPtr wrapper)
{
    return static_cast<Object*>(GetScriptingWrapperNativePointer(wrapper));
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source)
{
    return ScriptingWrapperForObject(CloneObject(ScriptingObjectArgument<Object>(source)));
}

// The parent is checked first, then the source. A parent whose game object is being destroyed is
// refused by the copy as for the form with a position: a copy placed into a hierarchy that is
// going away would be destroyed with it at once.
ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent,
                                                         ScriptingBool worldPositionStays)
{
    Transform& newParent = ScriptingObjectArgument<Transform>(parent);
    Object& original = ScriptingObjectArgument<Object>(source);
    return ScriptingWrapperForObject(CloneObjectWithParent(original, newParent, worldPositionStays != 0));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    Object& original = ScriptingObjectArgument<Object>(source);
    return ScriptingWrapperForObject(InstantiateObject(original, *position, *rotation));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr source,
                                                                             ScriptingObjectPtr parent,
                                                                             const Vector3f* position,
                                                                             const Quaternionf* rotation)
{
    Transform& newParent = ScriptingObjectArgument<Transform>(parent);
    Object& original = ScriptingObjectArgument<Object>(source);
    return ScriptingWrapperForObject(InstantiateObjectWithParent(original, newParent, *position, *rotation));
}

int Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return GetOffsetOfInstanceIDInCPlusPlusObject();
}

void Object_EnsureRunningOnMainThread()
{
    if (!CurrentThreadIsMainThread())
        RaiseMoxelException("EnsureRunningOnMainThread can only be called from the main thread");
}

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    ScriptDestroyObject(ScriptingObjectToInstanceID(object), delay);
}

// The second flag (destroying assets) is not read: assets go like any other object.
void Object_DestroyImmediate(ScriptingObjectPtr object, ScriptingBool)
{
    ScriptDestroyObjectImmediate(EngineObject(object));
}

ScriptingObjectPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kSearchSceneObjects);
}

ScriptingObjectPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kSearchIncludingAssets);
}

MonoString* Object_get_name(ScriptingObjectPtr self)
{
    return EngineStringToScriptingString(ScriptingSelf<Object>(self).GetName());
}

void Object_set_name(ScriptingObjectPtr self, MonoString* name)
{
    Object& object = ScriptingSelf<Object>(self);
    core::string text(kMemString);
    ScriptingStringToEngineString(text, name);
    object.SetName(text.c_str());
}

// A destroyed object, or a missing scene manager, leaves nothing to keep.
void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object* object = EngineObject(target);
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    if (object != nullptr && manager != nullptr)
        manager->DontDestroyOnLoad(object);
}

int Object_get_hideFlags(ScriptingObjectPtr self)
{
    return ScriptingSelf<Object>(self).GetHideFlags();
}

void Object_set_hideFlags(ScriptingObjectPtr self, int flags)
{
    ScriptingSelf<Object>(self).SetHideFlags(flags);
}

MonoString* Object_ToString(ScriptingObjectPtr object)
{
    const core::string text = GetObjectDescription(EngineObject(object));
    return EngineStringToScriptingStringLen(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

bool Object_DoesObjectWithInstanceIDExist(int instanceID)
{
    return instanceID != 0 && IsObjectAvailable(instanceID);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::Internal_CloneSingle", Object_Internal_CloneSingle),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::Internal_CloneSingleWithParent", Object_Internal_CloneSingleWithParent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                            Object_INTERNAL_CALL_Internal_InstantiateSingle),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
                            Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
                            Object_GetOffsetOfInstanceIDInCPlusPlusObject),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::EnsureRunningOnMainThread", Object_EnsureRunningOnMainThread),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::Destroy", Object_Destroy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::DestroyImmediate", Object_DestroyImmediate),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::FindObjectsOfType", Object_FindObjectsOfType),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::get_name", Object_get_name),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::set_name", Object_set_name),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::DontDestroyOnLoad", Object_DontDestroyOnLoad),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::get_hideFlags", Object_get_hideFlags),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::set_hideFlags", Object_set_hideFlags),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::DestroyObject", Object_Destroy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::FindSceneObjectsOfType", Object_FindObjectsOfType),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::FindObjectsOfTypeIncludingAssets",
                            Object_FindObjectsOfTypeIncludingAssets),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::ToString", Object_ToString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::DoesObjectWithInstanceIDExist", Object_DoesObjectWithInstanceIDExist),
};
} // namespace

void RegisterObjectBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
