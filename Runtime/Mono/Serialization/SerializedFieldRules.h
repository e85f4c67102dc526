#pragma once
// Which fields of a managed class are serialized, in which order, and the commands each becomes:
// the walk that fills one command list of a class for one kind of transfer. Every visitor's lists
// come from the same rules, so every stored form of a class holds the same fields in one order:
// the OnBeforeSerialize callback, the base classes' fields (most basic first, stopping below the
// engine's MonoBehaviour, ScriptableObject and Object and the core library's Dictionary), the
// class's own fields in the runtime's order, then the OnAfterDeserialize callback. Nested classes
// and arrays of them are followed by their own commands, built the same way one level deeper;
// past depth 7 class, array and list fields are refused with one warning per build. Any thread
// attached to the runtime; the rules read only metadata and the class tables.

#include <cstdint>

#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"

struct CommonScriptingClasses;

// Deepest nesting whose class, array and list fields are still serialized.
constexpr int kMaxSerializationDepth = 7;
// Commands one list may hold. Nested classes are laid out inline, so a composition that fans out
// at every level grows the list geometrically; past this the remaining nested fields are refused
// with one error instead of exhausting memory.
constexpr int kMaxSerializationCommandsPerList = 1 << 16;

// The state shared by one list's build and the nested builds inside it.
struct CommandListBuild
{
    SerializationCommandList* list = nullptr;
    // The class the whole list is for (nested builds walk other classes).
    ScriptingClassPtr listClass = nullptr;
    // Whether the depth-limit warning was given during this build (or the cache's earlier ones).
    bool depthLimitReported = false;
    bool commandBudgetReported = false;
};

struct SerializedFieldInfo;

struct CommandListBuilder
{
    // The class whose fields are walked (a base class while base fields are).
    ScriptingClassPtr klass = nullptr;
    ScriptingClassPtr mostDerivedClass = nullptr;
    const CommonScriptingClasses* common = nullptr;
    std::int32_t depth = 0;
    TransferKindKey key;
    const FieldTransferTable* table = nullptr;
};

struct SerializedFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr typeClass = nullptr;
    MonoType* type = nullptr;
    std::int32_t typeCode = 0;
    std::uint32_t fieldFlags = 0;
    const char* name = nullptr;
    TransferKindKey key;
    std::uint32_t metaFlags = 0;
    std::int32_t depth = 0;
    const CommonScriptingClasses* common = nullptr;
    // The field holding the class being walked; null at the top. Used for the hierarchy in the
    // depth-limit warning.
    const SerializedFieldInfo* parent = nullptr;
};

// Fills info for the field and returns whether it is serialized.
bool InitSerializedFieldInfo(SerializedFieldInfo& info, const SerializedFieldInfo* parent,
                             ScriptingFieldPtr field, ScriptingClassPtr declaringClass,
                             const CommandListBuilder& builder, CommandListBuild& build);
bool IsSerializedField(CommandListBuild& build, ScriptingClassPtr declaringClass,
                       const SerializedFieldInfo& info);
// Appends the command (and for nested data the commands it owns) of one selected field.
void EmitFieldCommands(const CommandListBuilder& builder, const SerializedFieldInfo& info,
                       CommandListBuild& build);
// Appends the commands of the builder's class in the order above.
void BuildClassCommands(const CommandListBuilder& builder, CommandListBuild& build,
                        const SerializedFieldInfo* parent);

// A complete list of the class for the key with the table: empties list and fills it.
// depthLimitReported carries the warning's once-only state in and out.
void BuildSerializationCommandList(const FieldTransferTable& table, TransferKindKey key,
                                   ScriptingClassPtr klass, SerializationCommandList& list,
                                   bool* depthLimitReported);

// A class whose instances can be nested data: marked Serializable, neither abstract nor an
// interface, and from one of the loaded script assemblies (not the core library).
bool IsSerializableClass(ScriptingClassPtr klass);
