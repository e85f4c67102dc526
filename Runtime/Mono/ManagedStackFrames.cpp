#include "Runtime/Mono/ManagedStackFrames.h"

#include "Platform/Linux/Services/StackTrace.h"
#include "Runtime/Mono/MonoFunctions.h"

bool DescribeManagedStackFrame(void* address, core::string& out)
{
    // Before the root domain exists the runtime has no tables to search, and asking would crash it.
    if (mono_pmip == nullptr || mono_get_root_domain == nullptr || mono_moxel_g_free == nullptr ||
        mono_get_root_domain() == nullptr)
        return false;
    char* description = mono_pmip(address);
    if (description == nullptr)
        return false;
    out.append(description);
    mono_moxel_g_free(description);
    return true;
}

void InstallManagedStackFrameNames()
{
    SetManagedFrameDescriber(&DescribeManagedStackFrame);
}

void RemoveManagedStackFrameNames()
{
    SetManagedFrameDescriber(nullptr);
}
