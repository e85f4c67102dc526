#pragma once
// One table per transfer visitor of the managed types it transfers directly (the rows, each with
// the functions for one field, an array or list, and a fixed-size buffer of that type) and the
// visitor's functions for what is not one type: nested classes and arrays of them, references to
// engine objects, serialization callbacks and array fields. Command lists copy their functions out
// of the table of their kind. Tables hold managed class pointers of the loaded domain, so they are
// built again on every assembly (re)load, never while a transfer runs.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"

// The rows, in table order; every table holds the same rows.
enum FieldTransferRowIndex
{
    kRowInt32,
    kRowBoolean,
    kRowSingle,
    kRowString,
    kRowVector3,
    kRowVector2,
    kRowQuaternion,
    kRowColor,
    kRowBounds,
    kRowByte,
    kRowInt16,
    kRowInt64,
    kRowChar,
    kRowVector4,
    kRowRect,
    kRowMatrix4x4,
    kRowColor32,
    kRowLayerMask,
    kRowPropertyName,
    kRowAnimationCurve,
    kRowGradient,
    kRowRectOffset,
    kRowSByte,
    kRowUInt16,
    kRowUInt32,
    kRowUInt64,
    kRowDouble,
    // Present only with the immediate-mode GUI module.
    kRowGUIStyle,
    kFieldTransferRowCount
};

struct FieldTransferRow
{
    ScriptingClassPtr klass = nullptr;
    SerializationCommandFunction* transferValue = nullptr;
    SerializationCommandFunction* transferArray = nullptr;
    SerializationCommandFunction* transferFixedBuffer = nullptr;
    std::uint32_t metaFlags = 0;
    // The row's fields stay in references-only lists.
    bool keepInReferencesOnly = false;
};

// A visitor's functions; rows the visitor does not transfer keep null functions.
struct FieldTransferHandlers
{
    struct RowHandlers
    {
        SerializationCommandFunction* transferValue = nullptr;
        SerializationCommandFunction* transferArray = nullptr;
        SerializationCommandFunction* transferFixedBuffer = nullptr;
    };
    RowHandlers rows[kFieldTransferRowCount];
    SerializationCommandFunction* invokeSerializationCallback = nullptr;
    SerializationCommandFunction* transferArrayField = nullptr;
    SerializationCommandFunction* transferNestedClass = nullptr;
    SerializationCommandFunction* transferNestedClassArray = nullptr;
    SerializationCommandFunction* transferObjectReference = nullptr;
    SerializationCommandFunction* transferObjectReferenceArray = nullptr;

    // The functions for what is not one row type, in the order of the members above.
    void SetNonRowHandlers(SerializationCommandFunction* callback, SerializationCommandFunction* arrayField,
                           SerializationCommandFunction* nestedClass,
                           SerializationCommandFunction* nestedClassArray,
                           SerializationCommandFunction* objectReference,
                           SerializationCommandFunction* objectReferenceArray)
    {
        invokeSerializationCallback = callback;
        transferArrayField = arrayField;
        transferNestedClass = nestedClass;
        transferNestedClassArray = nestedClassArray;
        transferObjectReference = objectReference;
        transferObjectReferenceArray = objectReferenceArray;
    }
};

struct FieldTransferTable
{
    dynamic_array<FieldTransferRow> rows;
    SerializationCommandFunction* invokeSerializationCallback = nullptr;
    SerializationCommandFunction* transferArrayField = nullptr;
    // Serializable classes and structs: class null, nested-class and nested-class-array functions.
    FieldTransferRow genericClassRow;
    // Fields whose type derives from the engine's managed Object.
    FieldTransferRow engineObjectRow;

    // Empties the rows and fills them, and the other functions, from the handlers; row classes come
    // from the current domain's class tables (a class the engine assembly lacks stays null and
    // matches no field). The style row is added only while the GUI module runs and gives its style
    // class.
    void Init(const FieldTransferHandlers& handlers);

    // The row for a field's (or an array element's) class: enums through their underlying type, an
    // engine object class through engineObjectRow; null when there is none. An enum of a 64-bit
    // type is refused with an error naming the field.
    const FieldTransferRow* FindRow(ScriptingClassPtr klass, ScriptingFieldPtr field) const;
};

// The registry of tables by visitor kind. Registering replaces a kind's table (freeing the old one).
void RegisterFieldTransferTable(std::uint8_t visitorKind, FieldTransferTable* table);
// Null for a kind without a table.
FieldTransferTable* GetFieldTransferTable(std::uint8_t visitorKind);
// Frees every registered table.
void DestroyFieldTransferTables();

// The stream visitors (read, swapped read, write, type tree, remap, safe read) announce their
// handlers at static initialisation; CreateStreamFieldTransferTables builds and registers a table
// for every visitor that announced, for the current domain.
struct StreamFieldTransferHandlersRegistration
{
    StreamFieldTransferHandlersRegistration(std::uint8_t visitorKind, const FieldTransferHandlers& handlers);
};
void CreateStreamFieldTransferTables();
