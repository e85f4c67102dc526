#include "Runtime/Mono/ScriptingArguments.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/Word.h"

namespace
{
bool IsKeptInSlot(ScriptingArgumentKind kind)
{
    switch (kind)
    {
    case kScriptingArgumentBoolean:
    case kScriptingArgumentInt:
    case kScriptingArgumentFloat:
    case kScriptingArgumentDouble:
    case kScriptingArgumentEnum:
    case kScriptingArgumentInt64:
    case kScriptingArgumentPointerByRef:
    case kScriptingArgumentInt64Kind11:
        return true;
    default:
        return false;
    }
}
} // namespace

ScriptingArguments::ScriptingArguments() : m_Pointers(), m_Count(0), m_Refused(false) {}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other) : ScriptingArguments()
{
    CopyFrom(other);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

int ScriptingArguments::Reserve(ScriptingArgumentKind kind)
{
    if (m_Count >= kMaxArguments)
    {
        ErrorString(
            FormatString("A managed call takes at most %d arguments; the argument was refused and the call "
                         "will not be made",
                         kMaxArguments)
                .c_str());
        m_Refused = true;
        return -1;
    }
    m_Kinds[m_Count] = kind;
    return m_Count++;
}

bool ScriptingArguments::AddInSlot(ScriptingArgumentKind kind, const Slot& value)
{
    const int index = Reserve(kind);
    if (index < 0)
        return false;
    m_Values[index] = value;
    m_Pointers[index] = &m_Values[index];
    return true;
}

bool ScriptingArguments::AddPointer(ScriptingArgumentKind kind, void* pointer)
{
    const int index = Reserve(kind);
    if (index < 0)
        return false;
    m_Pointers[index] = pointer;
    return true;
}

bool ScriptingArguments::AddBoolean(bool value)
{
    return AddValue(kScriptingArgumentBoolean, &Slot::booleanValue, value);
}

bool ScriptingArguments::AddInt(std::int32_t value)
{
    return AddValue(kScriptingArgumentInt, &Slot::intValue, value);
}

bool ScriptingArguments::AddFloat(float value)
{
    return AddValue(kScriptingArgumentFloat, &Slot::floatValue, value);
}

bool ScriptingArguments::AddDouble(double value)
{
    return AddValue(kScriptingArgumentDouble, &Slot::doubleValue, value);
}

bool ScriptingArguments::AddEnum(std::int32_t value)
{
    return AddValue(kScriptingArgumentEnum, &Slot::intValue, value);
}

bool ScriptingArguments::AddInt64(std::int64_t value)
{
    return AddValue(kScriptingArgumentInt64, &Slot::int64Value, value);
}

bool ScriptingArguments::AddPointerByRef(void* pointer)
{
    return AddValue(kScriptingArgumentPointerByRef, &Slot::pointerValue, pointer);
}

bool ScriptingArguments::AddInt64Kind11(std::int64_t value)
{
    return AddValue(kScriptingArgumentInt64Kind11, &Slot::int64Value, value);
}

bool ScriptingArguments::AddString(const char* utf8)
{
    // No managed string is made for an argument that is refused.
    if (m_Count >= kMaxArguments)
        return AddPointer(kScriptingArgumentString, nullptr);
    return AddPointer(kScriptingArgumentString, EngineStringToScriptingString(utf8));
}

bool ScriptingArguments::AddScriptingString(MonoString* string)
{
    return AddPointer(kScriptingArgumentString, string);
}

bool ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    return AddPointer(kScriptingArgumentObject, object);
}

bool ScriptingArguments::AddStruct(void* data)
{
    return AddPointer(kScriptingArgumentStruct, data);
}

bool ScriptingArguments::AddArray(MonoArray* array)
{
    return AddPointer(kScriptingArgumentArray, array);
}

bool ScriptingArguments::AddOutArgument(void* storage)
{
    return AddPointer(kScriptingArgumentOutArgument, storage);
}

bool ScriptingArguments::AppendCopyOf(const ScriptingArguments& other, int index)
{
    const ScriptingArgumentKind kind = other.m_Kinds[index];
    if (!IsKeptInSlot(kind))
        return AddPointer(kind, other.m_Pointers[index]);
    Slot slot = other.m_Values[index];
    if (kind == kScriptingArgumentBoolean)
        slot.int64Value = other.GetBooleanAt(index) ? 1 : 0;
    return AddInSlot(kind, slot);
}

void ScriptingArguments::Clear()
{
    std::memset(m_Pointers, 0, sizeof(m_Pointers));
    m_Count = 0;
    m_Refused = false;
}

void ScriptingArguments::CopyFrom(const ScriptingArguments& other)
{
    m_Count = 0;
    m_Refused = other.m_Refused;
    for (int i = 0; i < other.m_Count; ++i)
        AppendCopyOf(other, i);
}

bool ScriptingArguments::GetBooleanAt(int index) const
{
    return *reinterpret_cast<const std::uint8_t*>(&m_Values[index]) == 1;
}

std::int32_t ScriptingArguments::GetIntAt(int index) const
{
    return m_Values[index].intValue;
}

std::int64_t ScriptingArguments::GetInt64At(int index) const
{
    return m_Values[index].int64Value;
}

float ScriptingArguments::GetFloatAt(int index) const
{
    return m_Values[index].floatValue;
}

double ScriptingArguments::GetDoubleAt(int index) const
{
    return m_Values[index].doubleValue;
}

void ScriptingArguments::AdjustArgCount(ScriptingMethodHandle method)
{
    const int parameters = ScriptingMethodGetParamCount(method);
    if (parameters < m_Count)
        m_Count = parameters;
}

bool ScriptingArguments::MatchesMethod(ScriptingMethodHandle method) const
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    if (signature == nullptr || static_cast<int>(mono_signature_get_param_count(signature)) != m_Count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        if (m_Kinds[i] != kScriptingArgumentObject || m_Pointers[i] == nullptr)
            continue;
        MonoClass* argumentClass = mono_object_get_class(static_cast<MonoObject*>(m_Pointers[i]));
        MonoClass* parameterClass = mono_class_from_mono_type(parameter);
        if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, 0))
            return false;
    }
    return true;
}
