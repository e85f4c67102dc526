#include "Runtime/Mono/CorlibScriptingClasses.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingDomainCallbacks.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct CorlibClassEntry
{
    const char* nameSpace;
    const char* name;
    MonoClass* CorlibScriptingClasses::*slot;
};

// In the order they are looked up.
const CorlibClassEntry kCorlibClasses[] = {
    {"System.Collections", "IEnumerator", &CorlibScriptingClasses::iEnumerator},
    {"System", "Object", &CorlibScriptingClasses::systemObject},
    {"System", "Type", &CorlibScriptingClasses::systemType},
    {"System", "ValueType", &CorlibScriptingClasses::valueType},
    {"System", "Attribute", &CorlibScriptingClasses::attribute},
    {"System", "String", &CorlibScriptingClasses::string},
    {"System", "Int32", &CorlibScriptingClasses::int32},
    {"System", "Single", &CorlibScriptingClasses::single},
    {"System", "Double", &CorlibScriptingClasses::systemDouble},
    {"System", "SByte", &CorlibScriptingClasses::sByte},
    {"System", "Byte", &CorlibScriptingClasses::byte},
    {"System", "Char", &CorlibScriptingClasses::character},
    {"System", "IntPtr", &CorlibScriptingClasses::intPtr},
    {"System", "UInt16", &CorlibScriptingClasses::uInt16},
    {"System", "UInt32", &CorlibScriptingClasses::uInt32},
    {"System", "UInt64", &CorlibScriptingClasses::uInt64},
    {"System", "Int16", &CorlibScriptingClasses::int16},
    {"System", "Int64", &CorlibScriptingClasses::int64},
    {"System", "Boolean", &CorlibScriptingClasses::boolean},
    {"System", "MulticastDelegate", &CorlibScriptingClasses::multicastDelegate},
    {"System", "AttributeUsageAttribute", &CorlibScriptingClasses::attributeUsageAttribute},
    {"System.Collections", "Hashtable", &CorlibScriptingClasses::hashtable},
    {"System.Collections", "ArrayList", &CorlibScriptingClasses::arrayList},
    {"System.Collections", "IList", &CorlibScriptingClasses::iList},
    {"System.Collections", "IDictionary", &CorlibScriptingClasses::iDictionary},
    {"System", "DateTime", &CorlibScriptingClasses::dateTime},
    {"System.Runtime.CompilerServices", "FixedBufferAttribute",
     &CorlibScriptingClasses::fixedBufferAttribute},
};
} // namespace

CorlibScriptingClasses& GetCorlibScriptingClasses()
{
    return GetMonoManager()->GetCorlibScriptingClasses();
}

void LoadCorlibScriptingClasses(CorlibScriptingClasses& table)
{
    MonoImage* corlib = mono_get_corlib();
    for (const CorlibClassEntry& entry : kCorlibClasses)
    {
        MonoClass* klass = mono_class_from_name(corlib, entry.nameSpace, entry.name);
        if (klass == nullptr)
            ErrorString(
                FormatString("Unable to find corlib type %s.%s", entry.nameSpace, entry.name).c_str());
        table.*entry.slot = klass;
    }
    table.iEnumeratorMoveNext = FindCorlibMethod("System.Collections", "IEnumerator", "MoveNext");
    table.iEnumeratorGetCurrent = FindCorlibMethod("System.Collections", "IEnumerator", "get_Current");
    table.iDisposableDispose = FindCorlibMethod("System", "IDisposable", "Dispose");
    table.enumClass = mono_get_enum_class();
    table.singleArray = table.single != nullptr ? mono_array_class_get(table.single, 1) : nullptr;
}

void OnScriptingDomainLoaded(CorlibScriptingClasses& table)
{
    InvokeScriptingDomainLoadCallbacks();
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    table.engineImage = common != nullptr && common->object != nullptr ? mono_class_get_image(common->object) : nullptr;
    LoadCorlibScriptingClasses(table);
}

void OnScriptingDomainUnloading(CorlibScriptingClasses& table)
{
    InvokeScriptingDomainUnloadCallbacks();
    table = CorlibScriptingClasses();
}
