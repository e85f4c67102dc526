#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct NonObjectType
{
    const char* name;
    ClassID classID;
};

// In registration order.
constexpr NonObjectType kNonObjectTypes[] = {
    {"int", 100000},
    {"bool", 100001},
    {"float", 100002},
    {"void", 100011},
    {"Polygon2D", 100010},
    {"Vector3f", 100005},
    {"AudioMixerLiveUpdateBool", 100009},
    {"AudioMixerLiveUpdateFloat", 100008},
    {"Collision", 100004},
    {"Collision2D", 100007},
    {"MonoObject", 100003},
    {"RootMotionData", 100006},
};
constexpr size_t kNonObjectTypeCount = sizeof(kNonObjectTypes) / sizeof(kNonObjectTypes[0]);

TypeInfo s_NonObjectTypeStorage[kNonObjectTypeCount];

ModuleInitializationStep* s_ModuleInitializationStep = nullptr;
} // namespace

void SetModuleInitializationStep(ModuleInitializationStep* step)
{
    s_ModuleInitializationStep = step;
}

const TypeInfo* GetNonObjectType(ClassID classID)
{
    for (size_t i = 0; i < kNonObjectTypeCount; ++i)
        if (kNonObjectTypes[i].classID == classID)
            return &s_NonObjectTypeStorage[i];
    return nullptr;
}

void RegisterNonObjectTypes()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
    {
        ErrorString("Classes cannot register before the type registry exists.");
        return;
    }
    for (size_t i = 0; i < kNonObjectTypeCount; ++i)
        registry->RegisterNonObjectType(kNonObjectTypes[i].classID, &s_NonObjectTypeStorage[i],
                                        kNonObjectTypes[i].name, "");
}

void RegisterAllClasses()
{
    if (GetTypeRegistry() == nullptr)
    {
        ErrorString("Classes cannot register before the type registry exists.");
        return;
    }
    RegisterNonObjectTypes();
    RegisterCoreClasses();
    if (s_ModuleInitializationStep != nullptr)
        s_ModuleInitializationStep(GetCallbackRegistry());
}
