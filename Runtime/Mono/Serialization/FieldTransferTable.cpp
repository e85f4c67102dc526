#include "Runtime/Mono/Serialization/FieldTransferTable.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/IMGUIModuleInterface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingListFields.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// By visitor kind; the kinds are small numbers.
constexpr int kMaxVisitorKinds = 16;
FieldTransferTable* s_Tables[kMaxVisitorKinds] = {};

struct AnnouncedHandlers
{
    std::uint8_t visitorKind;
    const FieldTransferHandlers* handlers;
};
// Filled at static initialisation only: at most one entry per stream visitor.
constexpr int kMaxStreamVisitors = 8;
AnnouncedHandlers s_Announced[kMaxStreamVisitors];
int s_AnnouncedCount = 0;

ScriptingClassPtr RowClass(int row)
{
    CommonScriptingClasses* common = GetCommonScriptingClasses();
    MonoManager* manager = GetMonoManagerPtr();
    const CorlibScriptingClasses* corlib = manager != nullptr ? &GetCorlibScriptingClasses() : nullptr;
    switch (row)
    {
    case kRowInt32:
        return corlib != nullptr ? corlib->int32 : nullptr;
    case kRowBoolean:
        return corlib != nullptr ? corlib->boolean : nullptr;
    case kRowSingle:
        return corlib != nullptr ? corlib->single : nullptr;
    case kRowString:
        return corlib != nullptr ? corlib->string : nullptr;
    case kRowByte:
        return corlib != nullptr ? corlib->byte : nullptr;
    case kRowInt16:
        return corlib != nullptr ? corlib->int16 : nullptr;
    case kRowInt64:
        return corlib != nullptr ? corlib->int64 : nullptr;
    case kRowChar:
        return corlib != nullptr ? corlib->character : nullptr;
    case kRowSByte:
        return corlib != nullptr ? corlib->sByte : nullptr;
    case kRowUInt16:
        return corlib != nullptr ? corlib->uInt16 : nullptr;
    case kRowUInt32:
        return corlib != nullptr ? corlib->uInt32 : nullptr;
    case kRowUInt64:
        return corlib != nullptr ? corlib->uInt64 : nullptr;
    case kRowDouble:
        return corlib != nullptr ? corlib->systemDouble : nullptr;
    default:
        break;
    }
    if (common == nullptr)
        return nullptr;
    switch (row)
    {
    case kRowVector3:
        return common->vector3;
    case kRowVector2:
        return common->vector2;
    case kRowQuaternion:
        return common->quaternion;
    case kRowColor:
        return common->color;
    case kRowBounds:
        return common->bounds;
    case kRowVector4:
        return common->vector4;
    case kRowRect:
        return common->rect;
    case kRowMatrix4x4:
        return common->matrix4x4;
    case kRowColor32:
        return common->color32;
    case kRowLayerMask:
        return common->layerMask;
    case kRowPropertyName:
        return common->propertyName;
    case kRowAnimationCurve:
        return common->animationCurve;
    case kRowGradient:
        return common->gradient;
    case kRowRectOffset:
        return common->rectOffset;
    default:
        return nullptr;
    }
}

std::uint32_t RowMetaFlags(int row)
{
    if (row == kRowBoolean)
        return kBooleanMetaFlag;
    if (row == kRowChar)
        return kCharMetaFlag;
    return 0;
}
} // namespace

void FieldTransferTable::Init(const FieldTransferHandlers& handlers)
{
    rows.clear();
    IMGUIModuleInterface* gui = GetIMGUIModuleInterface();
    ScriptingClassPtr styleClass = gui != nullptr ? gui->GetGUIStyleClass() : nullptr;
    for (int row = 0; row < kFieldTransferRowCount; ++row)
    {
        if (row == kRowGUIStyle && styleClass == nullptr)
            break;
        // A byte shares the boolean's functions and an unsigned short the char's: equal widths.
        int handlerRow = row == kRowByte ? kRowBoolean : row == kRowUInt16 ? kRowChar : row;
        FieldTransferRow entry;
        entry.klass = row == kRowGUIStyle ? styleClass : RowClass(row);
        entry.transferValue = handlers.rows[handlerRow].transferValue;
        entry.transferArray = handlers.rows[handlerRow].transferArray;
        entry.transferFixedBuffer = handlers.rows[handlerRow].transferFixedBuffer;
        entry.metaFlags = RowMetaFlags(row);
        entry.keepInReferencesOnly = row == kRowGUIStyle;
        rows.push_back(entry);
    }
    invokeSerializationCallback = handlers.invokeSerializationCallback;
    transferArrayField = handlers.transferArrayField;
    genericClassRow = FieldTransferRow();
    genericClassRow.transferValue = handlers.transferNestedClass;
    genericClassRow.transferArray = handlers.transferNestedClassArray;
    engineObjectRow = FieldTransferRow();
    CommonScriptingClasses* common = GetCommonScriptingClasses();
    engineObjectRow.klass = common != nullptr ? common->object : nullptr;
    engineObjectRow.transferValue = handlers.transferObjectReference;
    engineObjectRow.transferArray = handlers.transferObjectReferenceArray;
    engineObjectRow.keepInReferencesOnly = true;
}

const FieldTransferRow* FieldTransferTable::FindRow(ScriptingClassPtr klass, ScriptingFieldPtr field) const
{
    if (klass == nullptr)
        return nullptr;
    if (ScriptingClassIsEnum(klass))
    {
        MonoType* underlying = ScriptingClassGetEnumBaseType(klass);
        const int code = underlying != nullptr ? mono_type_get_type(underlying) : 0;
        if (code == kScriptingTypeInt64 || code == kScriptingTypeUInt64)
        {
            core::string message;
            FormatUnsupportedEnumTypeMessage(message, field);
            ErrorString(message.c_str());
            return nullptr;
        }
        if (underlying == nullptr)
            return nullptr;
        klass = mono_class_from_mono_type(underlying);
    }
    for (const FieldTransferRow& row : rows)
    {
        if (row.klass == klass)
            return &row;
    }
    if (engineObjectRow.klass != nullptr &&
        mono_type_get_type(ScriptingClassGetType(klass)) == kScriptingTypeClass &&
        ScriptingClassIsSubclassOf(klass, engineObjectRow.klass))
        return &engineObjectRow;
    return nullptr;
}

void RegisterFieldTransferTable(std::uint8_t visitorKind, FieldTransferTable* table)
{
    if (visitorKind >= kMaxVisitorKinds)
    {
        ErrorString(
            FormatString("No field transfer table can be registered for transfer kind %i.", visitorKind)
                .c_str());
        MOXEL_DELETE(table, kMemSerialization);
        return;
    }
    if (s_Tables[visitorKind] != table)
        MOXEL_DELETE(s_Tables[visitorKind], kMemSerialization);
    s_Tables[visitorKind] = table;
}

FieldTransferTable* GetFieldTransferTable(std::uint8_t visitorKind)
{
    return visitorKind < kMaxVisitorKinds ? s_Tables[visitorKind] : nullptr;
}

void DestroyFieldTransferTables()
{
    for (FieldTransferTable*& table : s_Tables)
    {
        MOXEL_DELETE(table, kMemSerialization);
        table = nullptr;
    }
}

StreamFieldTransferHandlersRegistration::StreamFieldTransferHandlersRegistration(
    std::uint8_t visitorKind, const FieldTransferHandlers& handlers)
{
    if (s_AnnouncedCount < kMaxStreamVisitors)
        s_Announced[s_AnnouncedCount++] = {visitorKind, &handlers};
}

void CreateStreamFieldTransferTables()
{
    // Built in the order the visitors are numbered for a transfer's needs: read, swapped read,
    // write, type tree, remap, safe read.
    static const std::uint8_t kOrder[] = {kStreamReadVisitorKind,  kSwappedStreamReadVisitorKind,
                                          kStreamWriteVisitorKind, kTypeTreeVisitorKind,
                                          kRemapVisitorKind,       kSafeReadVisitorKind};
    for (std::uint8_t kind : kOrder)
    {
        for (int i = 0; i < s_AnnouncedCount; ++i)
        {
            if (s_Announced[i].visitorKind != kind)
                continue;
            FieldTransferTable* table = MOXEL_NEW(FieldTransferTable, kMemSerialization);
            table->Init(*s_Announced[i].handlers);
            RegisterFieldTransferTable(kind, table);
        }
    }
}
