#include "Runtime/Mono/ManagedLiveness.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

// The liveness calculation reports live wrappers in batches, possibly while the scripting
// runtime's world is stopped: marking only reads the wrapper's native pointer and the engine
// object's ID and never allocates or calls the runtime.
void MarkLiveWrappers(MonoObject** objects, int count, void* userData)
{
    UnusedAssetReferenceVisitor& visitor = *static_cast<UnusedAssetReferenceVisitor*>(userData);
    for (int i = 0; i < count; ++i)
        MarkInstanceIDReachable(ScriptingObjectToInstanceID(objects[i]), visitor);
}

void* BeginCalculation(std::size_t capacity, UnusedAssetReferenceVisitor& visitor)
{
    const CommonScriptingClasses* common = GetMonoManager() != nullptr ? GetCommonScriptingClasses() : nullptr;
    if (common == nullptr || common->object == nullptr || mono_moxel_liveness_calculation_begin == nullptr)
        return nullptr;
    return mono_moxel_liveness_calculation_begin(common->object, static_cast<std::uint32_t>(capacity),
                                                 &MarkLiveWrappers, &visitor, nullptr, nullptr);
}

void MarkFromStatics(void* state)
{
    mono_moxel_liveness_calculation_from_statics(static_cast<MonoLivenessState*>(state));
}

void MarkFromScriptObject(void* state, Object& scriptObject)
{
    // The instance is the root the object names; its running coroutines' enumerators are held by
    // strong handles, which the calculation counts as reachable on its own.
    if (MonoObject* instance = static_cast<MonoBehaviour&>(scriptObject).GetInstance())
        mono_moxel_liveness_calculation_from_root(instance, static_cast<MonoLivenessState*>(state));
}

void EndCalculation(void* state)
{
    mono_moxel_liveness_calculation_end(static_cast<MonoLivenessState*>(state));
}

// With managed references followed, what the managed instance reaches stands for the script
// object's serialized references; without, it is scanned like any other class.
bool ScanScriptObject(Object& object, const UnusedAssetScanContext& context)
{
    if (!context.includeManagedReferences)
        return false;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    if (context.fromFile)
        MarkObjectPointerReachable(behaviour.GetGameObjectPtr(), context.visitor);
    MarkInstanceIDReachable(behaviour.GetScript().GetInstanceID(), context.visitor);
    if (context.managedLivenessState != nullptr)
        MarkFromScriptObject(context.managedLivenessState, behaviour);
    return true;
}

// Before a script object is destroyed by the collection or at shutdown: a scriptable object hears
// OnDisable; a behaviour on a game object had its disable step when its game object went.
void RunDisableCallbacks(Object& scriptObject)
{
    static_cast<MonoBehaviour&>(scriptObject).CallOnDisableForUnload();
}

const ManagedReferenceQueries s_Queries = {&BeginCalculation, &MarkFromStatics, &MarkFromScriptObject,
                                           &EndCalculation, &RunDisableCallbacks};
} // namespace

void InstallManagedReferenceQueries()
{
    RegisterUnusedAssetScanFunction(kMonoBehaviourClassID, &ScanScriptObject);
    SetManagedReferenceQueries(&s_Queries);
}

void UninstallManagedReferenceQueries()
{
    if (GetManagedReferenceQueries() == &s_Queries)
        SetManagedReferenceQueries(nullptr);
}
