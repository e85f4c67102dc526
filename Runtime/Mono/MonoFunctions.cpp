#include "Runtime/Mono/MonoFunctions.h"

#include "Runtime/Core/DynamicLibrary.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedStackFrames.h"

#define MONO_FUNCTION(returnType, name, parameters) returnType(*name) parameters = nullptr;
#include "Runtime/Mono/MonoFunctionList.h"
#undef MONO_FUNCTION

namespace
{
struct MonoFunctionSlot
{
    const char* name;
    void** pointer;
};

// Function pointers and data pointers have the same size and representation on this platform;
// the slots store them as void* so that one loop resolves all of them.
#define MONO_FUNCTION(returnType, name, parameters) {#name, reinterpret_cast<void**>(&name)},
const MonoFunctionSlot s_MonoFunctionSlots[] = {
#include "Runtime/Mono/MonoFunctionList.h"
};
#undef MONO_FUNCTION

static_assert(sizeof(s_MonoFunctionSlots) / sizeof(s_MonoFunctionSlots[0]) == kMonoFunctionCount,
              "every Mono function has one slot");

DynamicLibraryHandle s_MonoLibrary = nullptr;
} // namespace

bool LoadMonoFunctions(const core::string& libraryPath)
{
    s_MonoLibrary = LoadDynamicLibrary(libraryPath);
    if (s_MonoLibrary == nullptr)
    {
        LogPrintf("Unable to load mono library from %s\n", libraryPath.c_str());
        return false;
    }

    bool allFound = true;
    for (const MonoFunctionSlot& slot : s_MonoFunctionSlots)
    {
        *slot.pointer = LookupSymbol(s_MonoLibrary, core::string(slot.name));
        if (*slot.pointer == nullptr)
        {
            LogPrintf("mono: function %s not found\n", slot.name);
            allFound = false;
        }
    }
    if (allFound)
    {
        InstallManagedStackFrameNames();
        return true;
    }

    LogPrintf("mono: function lookup failed\n");
    // The addresses found point into the library that is closed now: none may be called.
    UnloadMonoFunctions();
    return false;
}

void UnloadMonoFunctions()
{
    RemoveManagedStackFrameNames();
    for (const MonoFunctionSlot& slot : s_MonoFunctionSlots)
        *slot.pointer = nullptr;
    if (s_MonoLibrary != nullptr)
    {
        UnloadDynamicLibrary(s_MonoLibrary);
        s_MonoLibrary = nullptr;
    }
}

const char* GetMonoFunctionName(int index)
{
    if (index < 0 || index >= kMonoFunctionCount)
        return nullptr;
    return s_MonoFunctionSlots[index].name;
}
