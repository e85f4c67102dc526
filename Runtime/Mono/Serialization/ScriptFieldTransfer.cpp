#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"
#include "Runtime/Mono/Serialization/SerializedFieldRules.h"
#include "Runtime/Utilities/Word.h"

namespace
{
thread_local int t_TransferDepth = 0;
// Transfers running on all threads; the tables they build lists from must not be rebuilt meanwhile.
std::atomic<int> s_RunningTransfers{0};

struct TransferDepthScope
{
    TransferDepthScope()
    {
        ++t_TransferDepth;
        s_RunningTransfers.fetch_add(1, std::memory_order_relaxed);
    }
    ~TransferDepthScope()
    {
        --t_TransferDepth;
        s_RunningTransfers.fetch_sub(1, std::memory_order_relaxed);
    }
    TransferDepthScope(const TransferDepthScope&) = delete;
    TransferDepthScope& operator=(const TransferDepthScope&) = delete;
};

void RunList(const SerializationCommandList& list, void* visitor, ScriptingObjectPtr instance,
             ScriptingClassPtr klass)
{
    ScriptTransferState state;
    state.target = {1, instance, klass, -1};
    CommandCursor cursor;
    cursor.begin = list.begin();
    cursor.current = list.begin();
    cursor.end = list.end();
    cursor.remaining = static_cast<std::int32_t>(list.size());
    cursor.total = cursor.remaining;
    state.cursor = &cursor;
    state.visitor = visitor;
    RunSerializationCommands(state);
}
} // namespace

int GetRunningScriptFieldTransferCount()
{
    return s_RunningTransfers.load(std::memory_order_relaxed);
}

void RunSerializationCommands(ScriptTransferState& state)
{
    CommandCursor& cursor = *state.cursor;
    while (cursor.current != cursor.end)
    {
        const SerializationCommand* command = cursor.current;
        cursor.current = command + 1;
        cursor.remaining = static_cast<std::int32_t>(cursor.end - cursor.current);
        command->function(command->args, state, cursor.remaining, cursor.current);
    }
}

CommandCursor TakeOwnedCommands(ScriptTransferState& state, std::int32_t childCount)
{
    CommandCursor& outer = *state.cursor;
    const std::int32_t available = static_cast<std::int32_t>(outer.end - outer.current);
    const std::int32_t count = childCount < available ? childCount : available;
    CommandCursor owned;
    owned.begin = outer.current;
    owned.current = outer.current;
    owned.end = outer.current + count;
    owned.remaining = count;
    owned.total = count;
    outer.current = owned.end;
    outer.remaining = static_cast<std::int32_t>(outer.end - outer.current);
    return owned;
}

void RunOwnedCommands(CommandCursor& owned, const ScriptFieldTarget& target, const ScriptTransferState& outer)
{
    owned.current = owned.begin;
    owned.remaining = owned.total;
    ScriptTransferState nested;
    nested.target = target;
    nested.cursor = &owned;
    nested.visitor = outer.visitor;
    RunSerializationCommands(nested);
}

void StoreScriptingReference(void* address, ScriptingObjectPtr value)
{
    mono_gc_wbarrier_generic_store(address, value);
}

ScriptingObjectPtr NewConstructedScriptingObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = NewScriptingObject(klass);
    if (object != nullptr)
        CallDefaultConstructorLogged(object);
    return object;
}

ScriptFieldTarget PrepareNestedTarget(const SerializationCommandArgs& args, const ScriptTransferState& state)
{
    const ScriptFieldTarget& outer = state.target;
    if (outer.object == nullptr)
    {
        // Describing a layout without an instance: a struct gets a zero value to stand in.
        if (args.isValueType)
            return {1, NewScriptingObject(args.typeClass), args.typeClass, -1};
        return {1, nullptr, args.typeClass, -1};
    }
    if (args.isValueType)
    {
        const std::int32_t base = outer.isObject ? args.offset : outer.baseOffset + args.offset - 16;
        return {0, outer.object, args.typeClass, base};
    }
    void* address = outer.FieldAddress(args.offset);
    ScriptingObjectPtr nested = *static_cast<ScriptingObjectPtr*>(address);
    if (nested == nullptr)
    {
        nested = NewConstructedScriptingObject(args.typeClass);
        StoreScriptingReference(address, nested);
    }
    return {1, nested, args.typeClass, -1};
}

ScriptFieldTarget NestedElementTarget(ScriptingObjectPtr array, ScriptingClassPtr elementClass,
                                      std::uint32_t index, int elementSize)
{
    if (ScriptingClassIsValueType(elementClass))
        return {0, array, elementClass,
                static_cast<std::int32_t>(kScriptingArrayElementsOffset +
                                          static_cast<std::size_t>(index) * elementSize)};
    void* address = GetScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(array),
                                                    static_cast<int>(index), sizeof(ScriptingObjectPtr));
    ScriptingObjectPtr element = *static_cast<ScriptingObjectPtr*>(address);
    if (element == nullptr)
    {
        element = NewConstructedScriptingObject(elementClass);
        StoreScriptingReference(address, element);
    }
    return {1, element, elementClass, -1};
}

void RunOwnedCommandsPerElement(const SerializationCommandArgs& args, ScriptTransferState& state,
                                const ScriptingArraySlot& slot, std::uint32_t count)
{
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    if (slot.array == nullptr)
        return;
    const int elementSize = GetScriptingArrayElementSize(mono_object_get_class(slot.array));
    for (std::uint32_t i = 0; i < count; ++i)
        RunOwnedCommands(owned, NestedElementTarget(slot.array, args.elementClass, i, elementSize), state);
}

void TransferNestedClassCommand(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                                const SerializationCommand*)
{
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    RunOwnedCommands(owned, PrepareNestedTarget(args, state), state);
}

void InvokeSerializationCallbackMethod(const SerializationCommandArgs& args, const ScriptTransferState& state)
{
    const ScriptFieldTarget& target = state.target;
    if (target.object == nullptr)
        return;
    ScriptingInvocation invocation;
    if (target.isObject)
        invocation.InitWithObject(target.object, args.callbackMethod);
    else
        invocation.InitWithClassObject(target.FieldAddress(16), args.callbackMethod);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void InvokeReadCallbackCommand(const SerializationCommandArgs& args, const ScriptTransferState& state,
                               bool cloning)
{
    if (args.isAfterDeserialize && !cloning)
        InvokeSerializationCallbackMethod(args, state);
}

ScriptingObjectPtr ScriptingWrapperOfClass(std::int32_t id, ScriptingClassPtr klass, int transferFlags)
{
    ScriptingObjectPtr object = ResolveInstanceIDForScriptTransfer(id, nullptr, nullptr, transferFlags);
    if (object != nullptr && klass != nullptr && mono_object_isinst(object, klass) == nullptr)
        return nullptr;
    return object;
}

void RunScriptFieldTransfer(void* visitor, TransferKindKey key, ScriptingObjectPtr instance,
                            ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    if (t_TransferDepth >= kMaxNestedScriptTransfers)
    {
        ErrorString(
            FormatString("Serialization of '%s' was refused: %i transfers of script objects already run "
                         "inside each other's serialization callbacks on this thread.",
                         mono_class_get_name(klass), kMaxNestedScriptTransfers)
                .c_str());
        return;
    }
    TransferDepthScope depth;
    // Handlers make managed objects and run constructors and callbacks: the loading thread reads
    // script fields attached for the while (the scope does nothing on the main thread).
    ScriptingThreadAttachScope attach(mono_get_root_domain());
    bool depthLimitReported = false;
    if (const SerializationCommandList* cached =
            FindSerializationCommandList(scriptCache, key, &depthLimitReported))
    {
        RunList(*cached, visitor, instance, klass);
        return;
    }
    const FieldTransferTable* table = GetFieldTransferTable(key.visitorKind);
    if (table == nullptr)
        return;
    SerializationCommandList temporary(kMemTempAlloc);
    bool temporaryDepthLimitReported = false;
    BuildSerializationCommandList(*table, key, klass, temporary, &temporaryDepthLimitReported);
    RunList(temporary, visitor, instance, klass);
}
