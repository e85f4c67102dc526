#pragma once
// The table of a script class's callback and message methods, built once when the class's script
// cache is made: 29 fixed callback slots ("Update", "Awake", "Start", ...), then one entry per
// registered message (entry 29 + message ID). Each name is looked up through the class and its
// bases (the most derived instance method wins; static methods never count), its signature is
// checked against the slot's or the message's rule, and a method that breaks the rule is reported
// once as a script error and left out, so the engine never calls it. Slots 22 to 28 are free for
// modules, which register their names and checkers while they initialise (RegisterScriptMethodSlot).
// The checks below are also what modules build their own checkers on.

#include "Runtime/Mono/ScriptingMethods.h"

class MonoScript;
class MonoManager;
struct MessageIdentifier;
struct MonoScriptCache;
struct CorlibScriptingClasses;

constexpr int kScriptMethodSlotCount = 29;

enum ScriptMethodSlot : int
{
    kUpdateSlot = 0,
    kLateUpdateSlot = 1,
    kFixedUpdateSlot = 2,
    kAwakeSlot = 3,
    kInternalAwakeSlot = 4,
    kStartSlot = 5,
    kMainSlot = 6,
    kOnRenderObjectSlot = 7,
    kOnEnableSlot = 8,
    kOnDisableSlot = 9,
    kOnDisableInternalSlot = 10,
    kCoroutineStartSlot = 11,
    kCoroutineMainSlot = 12,
    kOnRenderImageSlot = 13,
    kOnDrawGizmosSlot = 14,
    kOnGUISlot = 15,
    kOnValidateSlot = 16,
    kOnSerializeNetworkViewSlot = 17,
    kOnNetworkInstantiateSlot = 18,
    kOnDestroySlot = 19,
    kOnAudioFilterReadSlot = 20,
    kOnDidApplyAnimationPropertiesSlot = 21,
    kFirstModuleSlot = 22,
};

// Takes the method found for a slot and returns the handle to store, or an empty one.
typedef ScriptingMethodHandle ScriptMethodSlotChecker(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                                      MonoScript* script);

// Stores the name and checker of a fixed slot (0 to 28); an index outside is refused with an
// error. During module initialisation only.
void RegisterScriptMethodSlot(int slot, ScriptMethodSlotChecker* checker, const char* name);
const char* GetScriptMethodSlotName(int slot);

// Fills the cache's table for its class; errors name script (may be null) as their object.
void BuildScriptMethodTable(MonoScriptCache& cache, ScriptingClassPtr klass, MonoScript* script);

// Whether the message method's signature fits the message: no parameter, or one the message can
// pass. A misfit is reported as a script error.
bool CheckMessageMethodSignature(ScriptingMethodHandle method, const MessageIdentifier& message,
                                 MonoScript* script, const MonoManager* manager);
// Whether the method takes exactly count parameters, each System.Object or a class that the
// expected class i is, derives from or implements. A misfit is reported as a script error.
bool CheckMethodSignature(ScriptingMethodHandle method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                          int count, MonoScript* script, const MonoManager* manager);
bool CheckMethodSignature1(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           MonoScript* script, const MonoManager* manager);
bool CheckMethodSignature2(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           ScriptingClassPtr expected1, MonoScript* script, const MonoManager* manager);
bool CheckMethodSignature3(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           ScriptingClassPtr expected1, ScriptingClassPtr expected2, MonoScript* script,
                           const MonoManager* manager);
bool CheckMethodSignature4(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           ScriptingClassPtr expected1, ScriptingClassPtr expected2, ScriptingClassPtr expected3,
                           MonoScript* script, const MonoManager* manager);

// The fixed slots' checkers.
ScriptingMethodHandle CheckOnRenderImage(ScriptingMethodHandle method, ScriptingClassPtr klass, MonoScript* script);
ScriptingMethodHandle CheckOnSerializeNetworkView(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                                  MonoScript* script);
ScriptingMethodHandle CheckOnNetworkInstantiate(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                                MonoScript* script);
ScriptingMethodHandle CheckOnAudioFilterRead(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                             MonoScript* script);

// Whether the method returns System.Collections.IEnumerator; false without a return type.
bool IsCoroutineMethod(ScriptingMethodHandle method, const CorlibScriptingClasses& corlib);
