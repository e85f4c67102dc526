#include "Runtime/Mono/Serialization/RemapScriptFields.h"

#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

namespace
{
PPtrRemapTransfer& RemapperOf(const ScriptTransferState& state)
{
    return *static_cast<PPtrRemapTransfer*>(state.visitor);
}

// The field's meta flags stacked on the remapper's for the time of a scope.
class MetaFlagScope
{
public:
    MetaFlagScope(PPtrRemapTransfer& remapper, TransferMetaFlags flags)
        : m_Remapper(remapper), m_Pushed(flags != 0)
    {
        if (m_Pushed)
            m_Remapper.PushMetaFlag(flags);
    }
    ~MetaFlagScope()
    {
        if (m_Pushed)
            m_Remapper.PopMetaFlag();
    }
    MetaFlagScope(const MetaFlagScope&) = delete;
    MetaFlagScope& operator=(const MetaFlagScope&) = delete;

private:
    PPtrRemapTransfer& m_Remapper;
    bool m_Pushed;
};

// The mapping sees the reference; the new ID counts only with write-back.
InstanceID RemappedID(PPtrRemapTransfer& remapper, InstanceID oldID)
{
    const InstanceID newID = remapper.MapInstanceID(oldID);
    return remapper.IsWritingBack() ? newID : oldID;
}

void RemapObjectReference(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                          const SerializationCommand*)
{
    PPtrRemapTransfer& remapper = RemapperOf(state);
    void* address = state.target.FieldAddress(args.offset);
    const InstanceID oldID = ScriptingObjectToInstanceID(*static_cast<ScriptingObjectPtr*>(address));
    InstanceID id;
    {
        MetaFlagScope flags(remapper, args.metaFlags);
        id = RemappedID(remapper, oldID);
    }
    StoreScriptingReference(
        address, ScriptingWrapperOfClass(id, args.elementClass, static_cast<int>(remapper.GetFlags())));
}

void RemapObjectReferenceArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                               const SerializationCommand*)
{
    PPtrRemapTransfer& remapper = RemapperOf(state);
    const ScriptingArraySlot& slot = *state.arraySlot;
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(slot.array);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.resize(slot.length);
    {
        MetaFlagScope flags(remapper, args.metaFlags);
        for (std::uint32_t i = 0; i < slot.length; ++i)
            ids[i] = RemappedID(remapper, ScriptingObjectToInstanceID(
                                              GetScriptingArrayObjectElement(array, static_cast<int>(i))));
    }
    for (std::uint32_t i = 0; i < slot.length; ++i)
        SetScriptingArrayObjectElement(
            array, static_cast<int>(i),
            ScriptingWrapperOfClass(ids[i], args.elementClass, static_cast<int>(remapper.GetFlags())));
}

void RemapNestedClass(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    const ScriptFieldTarget target = PrepareNestedTarget(args, state);
    MetaFlagScope flags(RemapperOf(state), args.metaFlags);
    RunOwnedCommands(owned, target, state);
}

void RemapNestedClassArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                           const SerializationCommand*)
{
    MetaFlagScope flags(RemapperOf(state), args.metaFlags);
    RunOwnedCommandsPerElement(args, state, *state.arraySlot, state.arraySlot->length);
}

// A missing array is walked as an empty one, which write-back stores.
void RemapArrayField(const SerializationCommandArgs& args, ScriptTransferState& state, int remaining,
                     const SerializationCommand* next)
{
    const ArrayFieldAccess access = InitArrayFieldAccess(args, state.target);
    ScriptingArraySlot slot = GetFieldArray(access);
    if (slot.array == nullptr)
    {
        slot.array = reinterpret_cast<ScriptingObjectPtr>(
            NewScriptingArray(args.elementClass, GetScriptingClassArrayElementSize(args.elementClass), 0));
        slot.length = 0;
    }
    RunArrayElementHandler(args, state, slot, remaining, next);
    if (RemapperOf(state).IsWritingBack())
        StoreScriptingArraySlot(access, slot);
}

void RemapCallback(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                   const SerializationCommand*)
{
    const PPtrRemapTransfer& remapper = RemapperOf(state);
    if (args.isBeforeSerialize ? !remapper.NeedsFlag(kTransferSkipSerializationCallbacks)
                               : remapper.IsWritingBack())
        InvokeSerializationCallbackMethod(args, state);
}

void HoldsNoReferences(const SerializationCommandArgs&, ScriptTransferState&, int,
                       const SerializationCommand*)
{
}

FieldTransferHandlers MakeRemapHandlers()
{
    FieldTransferHandlers handlers;
    // Values of the plain rows hold no references; only fixed buffers of them reach these lists.
    for (int row = 0; row < kFieldTransferRowCount; ++row)
    {
        if (row == kRowAnimationCurve || row == kRowGradient || row == kRowRectOffset || row == kRowGUIStyle)
            continue;
        handlers.rows[row] = {&HoldsNoReferences, &HoldsNoReferences, &HoldsNoReferences};
    }
    // A style's backgrounds and font are references.
    SetWrapperRows<PPtrRemapTransfer>(handlers);
    handlers.SetNonRowHandlers(&RemapCallback, &RemapArrayField, &RemapNestedClass, &RemapNestedClassArray,
                               &RemapObjectReference, &RemapObjectReferenceArray);
    return handlers;
}

const FieldTransferHandlers s_RemapHandlers = MakeRemapHandlers();
StreamFieldTransferHandlersRegistration s_RemapRegistration(kRemapVisitorKind, s_RemapHandlers);
} // namespace

void TransferScriptFieldsRemap(PPtrRemapTransfer& remapper, ScriptingObjectPtr instance,
                               ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    RunScriptFieldTransfer(&remapper, {kRemapVisitorKind, 1}, instance, klass, scriptCache);
}
