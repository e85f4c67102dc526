#pragma once
// The argument list of one managed call: up to 12 arguments, kept without heap memory. Arguments
// passed by value live in the list's own slots; the list's pointer array is what the runtime's
// invoke takes. A copied list points at its own slots, never into the list it was copied from;
// value-type data (AddStruct) and out arguments (AddOutArgument) stay the caller's storage, which
// must outlive the call. A thirteenth argument is refused with an error and the list is marked, so
// that no call is made with an argument missing. One thread's stack; owns nothing.

#include <cstdint>

#include "Runtime/Mono/MonoTypes.h"

typedef MonoObject* ScriptingObjectPtr;
struct ScriptingMethodHandle;

enum ScriptingArgumentKind : std::int32_t
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentDouble = 3,
    kScriptingArgumentString = 4,
    kScriptingArgumentObject = 5,
    kScriptingArgumentStruct = 6,
    kScriptingArgumentArray = 7,
    kScriptingArgumentEnum = 8,
    kScriptingArgumentInt64 = 9,
    kScriptingArgumentPointerByRef = 10,
    kScriptingArgumentInt64Kind11 = 11,
    kScriptingArgumentOutArgument = 12,
};

class ScriptingArguments
{
public:
    static constexpr int kMaxArguments = 12;

    ScriptingArguments();
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // Each appends one argument; false (with an error) when the list is full.
    bool AddBoolean(bool value);
    bool AddInt(std::int32_t value);
    bool AddFloat(float value);
    bool AddDouble(double value);
    // A managed string made from the UTF-8 text.
    bool AddString(const char* utf8);
    bool AddScriptingString(MonoString* string);
    bool AddObject(ScriptingObjectPtr object);
    bool AddNullObject() { return AddObject(nullptr); }
    // The address of value-type data; not copied.
    bool AddStruct(void* data);
    bool AddArray(MonoArray* array);
    bool AddEnum(std::int32_t value);
    bool AddInt64(std::int64_t value);
    // The managed method receives the pointer itself as a native-pointer value.
    bool AddPointerByRef(void* pointer);
    bool AddInt64Kind11(std::int64_t value);
    // Caller storage that a managed out or ref parameter writes.
    bool AddOutArgument(void* storage);

    // Appends entry index of other as the list copy treats its kind.
    bool AppendCopyOf(const ScriptingArguments& other, int index);
    // Rebuilds this list as a copy of other.
    void CopyFrom(const ScriptingArguments& other);
    // Empties the list, as a new one is.
    void Clear();

    int GetCount() const { return m_Count; }
    ScriptingArgumentKind GetKindAt(int index) const { return m_Kinds[index]; }
    void* GetArgumentAt(int index) const { return m_Pointers[index]; }
    void** GetArgumentPointers() { return m_Pointers; }
    bool GetBooleanAt(int index) const;
    std::int32_t GetIntAt(int index) const;
    std::int64_t GetInt64At(int index) const;
    float GetFloatAt(int index) const;
    double GetDoubleAt(int index) const;

    // True once an argument was refused because the list was full.
    bool HasRefusedArgument() const { return m_Refused; }

    // Drops the trailing arguments the method has no parameters for.
    void AdjustArgCount(ScriptingMethodHandle method);
    // The count equals the method's parameter count, and every non-null object argument is an
    // instance of its parameter's class (interfaces not counted). Other kinds are not compared.
    bool MatchesMethod(ScriptingMethodHandle method) const;

private:
    union Slot
    {
        bool booleanValue;
        std::int32_t intValue;
        float floatValue;
        double doubleValue;
        std::int64_t int64Value;
        void* pointerValue;
    };

    // Index of the next entry, or -1 after reporting that the list is full.
    int Reserve(ScriptingArgumentKind kind);
    bool AddInSlot(ScriptingArgumentKind kind, const Slot& value);
    template <typename T>
    bool AddValue(ScriptingArgumentKind kind, T Slot::*member, T value)
    {
        Slot slot{};
        slot.*member = value;
        return AddInSlot(kind, slot);
    }
    bool AddPointer(ScriptingArgumentKind kind, void* pointer);

    Slot m_Values[kMaxArguments];
    void* m_Pointers[kMaxArguments];
    ScriptingArgumentKind m_Kinds[kMaxArguments];
    std::int32_t m_Count;
    bool m_Refused;
};
