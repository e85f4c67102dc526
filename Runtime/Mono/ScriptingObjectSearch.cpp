#include "Runtime/Mono/ScriptingObjectSearch.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Objects flagged so are left out of every search but the full one.
constexpr int kHideFlagDontSearch = 4;

bool IsSceneObject(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom<GameObject>())
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (object.IsDerivedFrom<MonoBehaviour>() &&
        static_cast<MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObject)
        return true;
    if (object.IsDerivedFrom<Component>())
    {
        GameObject* go = static_cast<Component&>(object).GetGameObjectPtr();
        return go != nullptr && go->IsActiveInHierarchy();
    }
    return true;
}

bool IsKept(Object& object, int mode)
{
    if (mode == kSearchAllObjects)
        return true;
    if ((object.GetHideFlags() & kHideFlagDontSearch) != 0)
        return false;
    return mode != kSearchSceneObjects || IsSceneObject(object);
}
} // namespace

ScriptingObjectPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeInfo* nativeType = GetNativeTypeForScriptingClass(klass);
    if (nativeType == nullptr)
    {
        core::string message("FindAllObjectsOfType: The type has to be derived from MoxelEngine.Object. Type is ",
                             kMemTempAlloc);
        message.append(mono_class_get_name(klass));
        message.append(".");
        ErrorString(message.c_str());
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(nativeType, objects, true);
    dynamic_array<ScriptingObjectPtr> wrappers(kMemTempAlloc);
    wrappers.reserve(objects.size());
    for (Object* object : objects)
    {
        if (!IsKept(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = ScriptingWrapperForObject(object);
        if (wrapper == nullptr)
            continue;
        MonoClass* own = mono_object_get_class(wrapper);
        if (own == klass || mono_class_is_subclass_of(own, klass, 1))
            wrappers.push_back(wrapper);
    }
    MonoArray* array = NewScriptingArray(klass, sizeof(void*), static_cast<std::uint32_t>(wrappers.size()));
    if (array == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < wrappers.size(); ++i)
        SetScriptingArrayObjectElement(array, static_cast<int>(i), wrappers[i]);
    return reinterpret_cast<ScriptingObjectPtr>(array);
}
