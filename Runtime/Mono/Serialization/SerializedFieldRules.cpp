#include "Runtime/Mono/Serialization/SerializedFieldRules.h"

#include <cstring>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingListFields.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// ECMA-335 field and type attributes.
constexpr std::uint32_t kFieldAccessMask = 0x7;
constexpr std::uint32_t kFieldPublic = 0x6;
constexpr std::uint32_t kFieldStatic = 0x10;
constexpr std::uint32_t kFieldInitOnlyOrNotSerialized = 0xA0;
constexpr std::uint32_t kTypeSerializable = 0x2000;

bool IsCorlibDictionary(ScriptingClassPtr klass)
{
    return klass != nullptr && std::strcmp(mono_class_get_name(klass), "Dictionary`2") == 0 &&
           mono_class_get_image(klass) == mono_get_corlib();
}

bool StopsBaseClassWalk(ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    return klass == nullptr || klass == common.monoBehaviour || klass == common.scriptableObject ||
           klass == common.object || IsCorlibDictionary(klass);
}

int TypeCodeOfClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_type_get_type(mono_class_get_type(klass)) : 0;
}

// "Namespace::Class.field", or "Class.field" without a namespace.
core::string FieldPathText(ScriptingFieldPtr field)
{
    ScriptingClassPtr declaring = mono_field_get_parent(field);
    const char* nameSpace = mono_class_get_namespace(declaring);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return FormatString("%s::%s.%s", nameSpace, mono_class_get_name(declaring),
                            mono_field_get_name(field));
    return FormatString("%s.%s", mono_class_get_name(declaring), mono_field_get_name(field));
}

void ReportDepthLimit(const SerializedFieldInfo& refused, ScriptingClassPtr declaringClass)
{
    core::string hierarchy;
    int number = refused.depth;
    for (const SerializedFieldInfo* info = &refused; info != nullptr; info = info->parent)
        hierarchy += FormatString("%i: %s\n", number--, FieldPathText(info->field).c_str());
    const core::string message = FormatString(
        "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in "
        "one or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
        kMaxSerializationDepth, FieldPathText(refused.field).c_str(), hierarchy.c_str());
    int context = 0;
    if (CurrentThreadIsMainThread())
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoScript* script =
            manager != nullptr ? FindMonoScriptForClass(manager->GetScripts(), declaringClass) : nullptr;
        context = script != nullptr ? script->GetInstanceID() : 0;
    }
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, context, 0, 0);
}

// False once the list holds as many commands as it may; the first refusal is reported.
bool HasRoomForCommand(CommandListBuild& build)
{
    if (build.list->size() < static_cast<size_t>(kMaxSerializationCommandsPerList))
        return true;
    if (!build.commandBudgetReported)
    {
        build.commandBudgetReported = true;
        ErrorString(
            FormatString("The serialized fields of class '%s' need more than %i commands; the remaining "
                         "fields are not serialized. There may be an object composition that grows "
                         "at every level in your serialized classes.",
                         mono_class_get_name(build.listClass), kMaxSerializationCommandsPerList)
                .c_str());
    }
    return false;
}

SerializationCommandArgs FieldArgs(const SerializedFieldInfo& info)
{
    SerializationCommandArgs args;
    args.field = info.field;
    args.name = info.name;
    args.typeName = mono_class_get_name(info.typeClass);
    args.typeClass = info.typeClass;
    args.typeCode = info.typeCode;
    args.offset = static_cast<std::int32_t>(mono_field_get_offset(info.field));
    args.metaFlags = info.metaFlags;
    args.elementClass = info.typeClass;
    args.elementTypeCode = info.typeCode;
    args.isValueType = ScriptingClassIsValueType(info.typeClass) ? 1 : 0;
    return args;
}

void AppendCommand(CommandListBuild& build, SerializationCommandFunction* function,
                   const SerializationCommandArgs& args)
{
    SerializationCommand command;
    command.function = function;
    command.args = args;
    build.list->push_back(command);
}

// The commands of a nested class one level deeper, appended after the command that owns them;
// returns how many were appended.
int AppendNestedClassCommands(const CommandListBuilder& outer, ScriptingClassPtr nestedClass,
                              const SerializedFieldInfo& info, CommandListBuild& build)
{
    const size_t before = build.list->size();
    CommandListBuilder nested = outer;
    nested.klass = nestedClass;
    nested.mostDerivedClass = nestedClass;
    nested.depth = outer.depth + 1;
    BuildClassCommands(nested, build, &info);
    return static_cast<int>(build.list->size() - before);
}

void AddSerializationCallbackCommand(const CommandListBuilder& builder, CommandListBuild& build, bool before)
{
    const CommonScriptingClasses& common = *builder.common;
    ScriptingClassPtr receiver = common.iSerializationCallbackReceiver;
    const ScriptingMethodHandle& interfaceMethod =
        before ? common.serializationCallbackReceiverOnBeforeSerialize
               : common.serializationCallbackReceiverOnAfterDeserialize;
    SerializationCommandFunction* function = builder.table->invokeSerializationCallback;
    ScriptingClassPtr klass = builder.klass;
    if (receiver == nullptr || interfaceMethod.IsNull() || function == nullptr || klass == nullptr ||
        !ScriptingClassIsSubclassOf(klass, receiver) || ScriptingClassIsAbstract(klass) ||
        ScriptingClassIsInterface(klass))
        return;
    // The implementing method is found on an instance; no constructor runs for the lookup.
    ScriptingObjectPtr probe = mono_object_new(mono_domain_get(), klass);
    if (probe == nullptr)
        return;
    MonoMethod* method = mono_object_get_virtual_method(probe, interfaceMethod.method);
    if (method == nullptr || !HasRoomForCommand(build))
        return;
    SerializationCommandArgs args;
    args.callbackMethod.method = method;
    args.callbackMethod.isInstance = 1;
    args.isBeforeSerialize = before ? 1 : 0;
    args.isAfterDeserialize = before ? 0 : 1;
    AppendCommand(build, function, args);
}

void AppendOwnFieldCommands(const CommandListBuilder& builder, CommandListBuild& build,
                            const SerializedFieldInfo* parent)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(builder.klass, &iterator))
    {
        SerializedFieldInfo info;
        if (InitSerializedFieldInfo(info, parent, field, builder.klass, builder, build))
            EmitFieldCommands(builder, info, build);
    }
}

// The fields of the builder's class's bases, most basic first; the builder keeps the class the
// list is for, its depth, key and table.
void AppendBaseClassFieldCommands(const CommandListBuilder& builder, CommandListBuild& build,
                                  const SerializedFieldInfo* parent)
{
    ScriptingClassPtr baseClass = ScriptingClassGetParent(builder.klass);
    if (StopsBaseClassWalk(baseClass, *builder.common))
        return;
    CommandListBuilder above = builder;
    above.klass = baseClass;
    AppendBaseClassFieldCommands(above, build, parent);
    AppendOwnFieldCommands(above, build, parent);
}
} // namespace

bool IsSerializableClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & kTypeSerializable) == 0 ||
        ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    MonoImage* image = mono_class_get_image(klass);
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) >= 0;
}

bool InitSerializedFieldInfo(SerializedFieldInfo& info, const SerializedFieldInfo* parent,
                             ScriptingFieldPtr field, ScriptingClassPtr declaringClass,
                             const CommandListBuilder& builder, CommandListBuild& build)
{
    info.field = field;
    info.type = mono_field_get_type(field);
    info.typeClass = mono_class_from_mono_type(info.type);
    info.typeCode = mono_type_get_type(info.type);
    info.fieldFlags = mono_field_get_flags(field);
    info.name = mono_field_get_name(field);
    info.key = builder.key;
    info.metaFlags = 0;
    info.depth = builder.depth;
    info.common = builder.common;
    info.parent = parent;
    return IsSerializedField(build, declaringClass, info);
}

bool IsSerializedField(CommandListBuild& build, ScriptingClassPtr declaringClass,
                       const SerializedFieldInfo& info)
{
    const CommonScriptingClasses& common = *info.common;
    if ((info.fieldFlags & kFieldStatic) != 0 || (info.fieldFlags & kFieldInitOnlyOrNotSerialized) != 0)
        return false;
    if (IsCorlibDictionary(info.typeClass))
        return false;
    if (info.typeCode == kScriptingTypeClass)
    {
        MonoClass* multicastDelegate =
            GetMonoManagerPtr() != nullptr ? GetCorlibScriptingClasses().multicastDelegate : nullptr;
        if (multicastDelegate != nullptr && ScriptingClassIsSubclassOf(info.typeClass, multicastDelegate))
            return false;
        // A class holding a field of its own type would nest without end, unless the field is a
        // reference to an engine object.
        if (info.typeClass == declaringClass)
            return common.object != nullptr && ScriptingClassIsSubclassOf(declaringClass, common.object);
    }
    if (info.depth > kMaxSerializationDepth &&
        (info.typeCode == kScriptingTypeClass || info.typeCode == kScriptingTypeSingleDimensionArray ||
         IsCorlibList(info.typeClass)))
    {
        if (!build.depthLimitReported)
        {
            build.depthLimitReported = true;
            ReportDepthLimit(info, declaringClass);
        }
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.fieldFlags & kFieldAccessMask) == kFieldPublic)
        return true;
    if (common.serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(declaringClass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr &&
           ScriptingFieldHasAttribute(declaringClass, info.field, common.serializeField);
}

void EmitFieldCommands(const CommandListBuilder& builder, const SerializedFieldInfo& info,
                       CommandListBuild& build)
{
    const FieldTransferTable& table = *builder.table;
    const bool referencesOnly = builder.key.referencesOnly != 0;
    if (!HasRoomForCommand(build))
        return;

    const bool isList = IsCorlibList(info.typeClass);
    if (info.typeCode == kScriptingTypeSingleDimensionArray || isList)
    {
        SerializationCommandArgs args = FieldArgs(info);
        ScriptingClassPtr elementClass = nullptr;
        if (isList)
        {
            args.listItemsField = GetCorlibListItemsField(info.typeClass);
            if (args.listItemsField == nullptr)
                return;
            elementClass = mono_class_get_element_class(
                mono_class_from_mono_type(mono_field_get_type(args.listItemsField)));
        }
        else
        {
            elementClass = mono_class_get_element_class(info.typeClass);
        }
        if (elementClass == nullptr)
            return;
        args.elementClass = elementClass;
        args.elementTypeCode = TypeCodeOfClass(elementClass);
        const FieldTransferRow* row = table.FindRow(elementClass, info.field);
        if (row != nullptr && row->transferArray != nullptr)
        {
            if (referencesOnly && !row->keepInReferencesOnly)
                return;
            args.elementHandler = row->transferArray;
            args.metaFlags = info.metaFlags | row->metaFlags;
            AppendCommand(build, table.transferArrayField, args);
            return;
        }
        if (!IsSerializableClass(elementClass) || table.genericClassRow.transferArray == nullptr)
            return;
        args.elementHandler = table.genericClassRow.transferArray;
        args.elementTypeName = mono_class_get_name(elementClass);
        const size_t ownerIndex = build.list->size();
        AppendCommand(build, table.transferArrayField, args);
        const int children = AppendNestedClassCommands(builder, elementClass, info, build);
        if (referencesOnly && children == 0)
            build.list->resize(ownerIndex);
        else
            (*build.list)[ownerIndex].args.childCount = children;
        return;
    }

    if (info.typeCode == kScriptingTypeValueType && info.parent != nullptr && GetMonoManagerPtr() != nullptr)
    {
        MonoClass* fixedBufferAttribute = GetCorlibScriptingClasses().fixedBufferAttribute;
        if (fixedBufferAttribute != nullptr &&
            ScriptingFieldHasAttribute(mono_field_get_parent(info.field), info.field, fixedBufferAttribute))
        {
            MonoClassField* elementField =
                mono_class_get_field_from_name(info.typeClass, "FixedElementField");
            ScriptingClassPtr elementClass =
                elementField != nullptr ? mono_class_from_mono_type(mono_field_get_type(elementField))
                                        : nullptr;
            for (const FieldTransferRow& row : table.rows)
            {
                if (elementClass == nullptr || row.klass != elementClass ||
                    row.transferFixedBuffer == nullptr)
                    continue;
                SerializationCommandArgs args = FieldArgs(info);
                args.elementClass = elementClass;
                args.elementTypeCode = TypeCodeOfClass(elementClass);
                args.metaFlags = row.metaFlags | info.metaFlags | kFixedBufferMetaFlag;
                AppendCommand(build, row.transferFixedBuffer, args);
                break;
            }
            return;
        }
    }

    if (const FieldTransferRow* row = table.FindRow(info.typeClass, info.field))
    {
        if (row->transferValue == nullptr)
            return;
        if (referencesOnly && !row->keepInReferencesOnly)
            return;
        SerializationCommandArgs args = FieldArgs(info);
        args.metaFlags = info.metaFlags | row->metaFlags;
        AppendCommand(build, row->transferValue, args);
        return;
    }

    bool nestable = info.typeCode == kScriptingTypeValueType || info.typeCode == kScriptingTypeClass;
    if (info.typeCode == kScriptingTypeGenericInstance && builder.common->exposedReference != nullptr)
        nestable = std::strcmp(mono_class_get_name(info.typeClass),
                               mono_class_get_name(builder.common->exposedReference)) == 0;
    if (!nestable || !IsSerializableClass(info.typeClass) || table.genericClassRow.transferValue == nullptr)
        return;
    const size_t ownerIndex = build.list->size();
    AppendCommand(build, table.genericClassRow.transferValue, FieldArgs(info));
    const int children = AppendNestedClassCommands(builder, info.typeClass, info, build);
    if (referencesOnly && children == 0)
        build.list->resize(ownerIndex);
    else
        (*build.list)[ownerIndex].args.childCount = children;
}

void BuildClassCommands(const CommandListBuilder& builder, CommandListBuild& build,
                        const SerializedFieldInfo* parent)
{
    AddSerializationCallbackCommand(builder, build, true);
    AppendBaseClassFieldCommands(builder, build, parent);
    AppendOwnFieldCommands(builder, build, parent);
    AddSerializationCallbackCommand(builder, build, false);
}

void BuildSerializationCommandList(const FieldTransferTable& table, TransferKindKey key,
                                   ScriptingClassPtr klass, SerializationCommandList& list,
                                   bool* depthLimitReported)
{
    list.clear();
    CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (klass == nullptr || common == nullptr)
        return;
    CommandListBuilder builder;
    builder.klass = klass;
    builder.mostDerivedClass = klass;
    builder.common = common;
    builder.depth = 0;
    builder.key = key;
    builder.table = &table;
    CommandListBuild build;
    build.list = &list;
    build.listClass = klass;
    build.depthLimitReported = depthLimitReported != nullptr && *depthLimitReported;
    BuildClassCommands(builder, build, nullptr);
    if (depthLimitReported != nullptr)
        *depthLimitReported = *depthLimitReported || build.depthLimitReported;
}
