#include "Runtime/Animation/StateMachineBehaviourScripting.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodTable.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingDomainCallbacks.h"

// Programs that link the scripting host keep this file's registration although nothing calls it.
extern "C" const char MoxelStateMachineBehaviourScriptingLinked = 0;

namespace
{
constexpr const char* kEngineAssembly = "MoxelEngine.dll";
constexpr int kFirstStateSlot = 22;

// The animator's classes of the engine assembly, per domain.
struct AnimatorScriptingClasses
{
    ScriptingClassPtr animator = nullptr;
    ScriptingClassPtr animatorStateInfo = nullptr;
    ScriptingClassPtr stateMachineBehaviour = nullptr;
    ScriptingClassPtr sharedBetweenAnimators = nullptr;
};

AnimatorScriptingClasses s_Classes;
bool s_Built = false;
bool s_CallbacksRegistered = false;

void BuildAnimatorClasses()
{
    s_Classes.animator = FindScriptingClass(kEngineAssembly, "MoxelEngine", "Animator");
    s_Classes.animatorStateInfo = FindScriptingClass(kEngineAssembly, "MoxelEngine", "AnimatorStateInfo");
    s_Classes.stateMachineBehaviour = FindScriptingClass(kEngineAssembly, "MoxelEngine", "StateMachineBehaviour");
    s_Classes.sharedBetweenAnimators =
        FindScriptingClass(kEngineAssembly, "MoxelEngine", "SharedBetweenAnimatorsAttribute");
    s_Built = true;
}

void FreeAnimatorClasses()
{
    s_Classes = AnimatorScriptingClasses();
    s_Built = false;
}

const AnimatorScriptingClasses& AnimatorClasses()
{
    if (!s_Built)
    {
        BuildAnimatorClasses();
        if (!s_CallbacksRegistered)
        {
            RegisterScriptingDomainCallbacks(&BuildAnimatorClasses, &FreeAnimatorClasses);
            s_CallbacksRegistered = true;
        }
    }
    return s_Classes;
}

// OnStateEnter and its siblings: (Animator, AnimatorStateInfo, int layerIndex).
ScriptingMethodHandle CheckStateCallback(ScriptingMethodHandle method, ScriptingClassPtr klass, MonoScript* script)
{
    const AnimatorScriptingClasses& classes = AnimatorClasses();
    const MonoManager* manager = GetMonoManager();
    ScriptingClassPtr int32 = manager != nullptr ? manager->GetCorlibScriptingClasses().int32 : nullptr;
    return CheckMethodSignature3(method, klass, classes.animator, classes.animatorStateInfo, int32, script, manager)
               ? method
               : ScriptingMethodHandle();
}

// OnStateMachineEnter and OnStateMachineExit: (Animator, int stateMachinePathHash).
ScriptingMethodHandle CheckStateMachineCallback(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                                MonoScript* script)
{
    const MonoManager* manager = GetMonoManager();
    ScriptingClassPtr int32 = manager != nullptr ? manager->GetCorlibScriptingClasses().int32 : nullptr;
    return CheckMethodSignature2(method, klass, AnimatorClasses().animator, int32, script, manager)
               ? method
               : ScriptingMethodHandle();
}

const struct
{
    const char* name;
    ScriptMethodSlotChecker* checker;
} kStateSlots[] = {
    {"OnStateEnter", &CheckStateCallback},
    {"OnStateExit", &CheckStateCallback},
    {"OnStateUpdate", &CheckStateCallback},
    {"OnStateMove", &CheckStateCallback},
    {"OnStateIK", &CheckStateCallback},
    {"OnStateMachineEnter", &CheckStateMachineCallback},
    {"OnStateMachineExit", &CheckStateMachineCallback},
};

void RegisterEntry(void*)
{
    RegisterStateMachineBehaviourScripting();
}

void UnregisterEntry(void*)
{
    UnregisterStateMachineBehaviourScripting();
}

RegisterRuntimeInitializeAndCleanup s_Registration(&RegisterEntry, &UnregisterEntry);
} // namespace

void RegisterStateMachineBehaviourScripting()
{
    int slot = kFirstStateSlot;
    for (const auto& entry : kStateSlots)
        RegisterScriptMethodSlot(slot++, entry.checker, entry.name);
    GetGlobalCallbackLists().scriptCacheCreated.Register(&SetStateMachineBehaviourFlags);
}

void UnregisterStateMachineBehaviourScripting()
{
    GetGlobalCallbackLists().scriptCacheCreated.Unregister(&SetStateMachineBehaviourFlags);
    for (int slot = kFirstStateSlot; slot < kScriptMethodSlotCount; ++slot)
        RegisterScriptMethodSlot(slot, nullptr, nullptr);
}

void SetStateMachineBehaviourFlags(MonoScriptCache& cache)
{
    const AnimatorScriptingClasses& classes = AnimatorClasses();
    cache.isStateMachineBehaviour = cache.klass != nullptr && classes.stateMachineBehaviour != nullptr &&
                                    ScriptingClassIsSubclassOf(cache.klass, classes.stateMachineBehaviour);
    cache.isSharedBetweenAnimators = cache.klass != nullptr && classes.sharedBetweenAnimators != nullptr &&
                                     ScriptingClassHasAttribute(cache.klass, classes.sharedBetweenAnimators);
}
