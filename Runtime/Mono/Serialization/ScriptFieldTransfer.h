#pragma once
// Running a script object's command list under a transfer visitor: the loop over a range of
// commands, the ranges that nested classes and arrays of them own, the targets of nested data (a
// null class field or class element gets a new default-constructed instance stored into the
// object, by every visitor), the serialization callbacks, and the entry that finds or builds the
// list for an instance. Managed references are kept only on the stack while a list runs, and
// stored into managed memory through the collector's write barrier. A thread other than the main
// thread is attached to the runtime while it runs a list.

#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommands.h"

struct MonoScriptCache;

// Runs the commands from cursor.current to cursor.end on the state's target; a command may move
// the cursor past commands it ran itself.
void RunSerializationCommands(ScriptTransferState& state);

// Takes the childCount commands after the running owner out of the state's range (the outer loop
// resumes after them) and returns a cursor over them.
CommandCursor TakeOwnedCommands(ScriptTransferState& state, std::int32_t childCount);

// Runs the owned commands once on the target, from their first.
void RunOwnedCommands(CommandCursor& owned, const ScriptFieldTarget& target,
                      const ScriptTransferState& outer);

// The target of a nested class or struct field of the state's target.
ScriptFieldTarget PrepareNestedTarget(const SerializationCommandArgs& args, const ScriptTransferState& state);

// The target of element index of an array of serializable classes (elementSize: the runtime's
// element size for the array's class).
ScriptFieldTarget NestedElementTarget(ScriptingObjectPtr array, ScriptingClassPtr elementClass,
                                      std::uint32_t index, int elementSize);

// Runs the owned commands once per element of the slot's first count elements (the nested-class
// array handlers of every visitor, after they have their array and count).
void RunOwnedCommandsPerElement(const SerializationCommandArgs& args, ScriptTransferState& state,
                                const ScriptingArraySlot& slot, std::uint32_t count);

// The shared nested-class handler: prepares the target and runs the owned commands on it.
void TransferNestedClassCommand(const SerializationCommandArgs& args, ScriptTransferState& state,
                                int remaining, const SerializationCommand* next);

// Calls the command's callback on the state's target (an embedded value by address); a managed
// exception is logged and the transfer goes on.
void InvokeSerializationCallbackMethod(const SerializationCommandArgs& args,
                                       const ScriptTransferState& state);

// The readers' callback commands: OnAfterDeserialize after the fields it follows, unless the object
// is cloned through memory; OnBeforeSerialize never.
void InvokeReadCallbackCommand(const SerializationCommandArgs& args, const ScriptTransferState& state,
                               bool cloning);

// The wrapper of the object with the ID, or null when there is none or it is not of klass (the
// class a field declares): data naming an object of another class must not put it in the field.
ScriptingObjectPtr ScriptingWrapperOfClass(std::int32_t id, ScriptingClassPtr klass, int transferFlags);

// Stores a managed reference into managed memory (a field of an object, an element of an array,
// or a field of a value embedded in either) through the collector's write barrier.
void StoreScriptingReference(void* address, ScriptingObjectPtr value);

// A new instance of the class with its parameterless constructor run; an exception is logged.
ScriptingObjectPtr NewConstructedScriptingObject(ScriptingClassPtr klass);

// Finds the list of the class for the key in the script cache (building the cache on first use),
// or builds a temporary one, and runs it on the instance with the visitor. Transfers nested inside
// serialization callbacks are refused past a fixed depth per thread with an error.
void RunScriptFieldTransfer(void* visitor, TransferKindKey key, ScriptingObjectPtr instance,
                            ScriptingClassPtr klass, MonoScriptCache* scriptCache);

// Script-field transfers running now, on every thread.
int GetRunningScriptFieldTransferCount();

// Transfers that may run at once on one thread, the outermost included.
constexpr int kMaxNestedScriptTransfers = 32;
