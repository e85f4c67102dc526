#include "Runtime/Mono/MonoRuntimeInitialization.h"

#include "Runtime/Mono/MonoFunctions.h"

bool IsMonoRuntimeInitialized()
{
    return mono_get_root_domain != nullptr && mono_get_root_domain() != nullptr;
}
