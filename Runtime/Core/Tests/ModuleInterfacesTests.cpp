#include <gtest/gtest.h>

#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
struct InterfaceSlot
{
    const char* name;
    void* (*get)();
    void (*set)(void*);
};

// Type-erases one getter and setter pair so that every slot can be checked by the same code.
template <class T, T* (*Get)(), void (*Set)(T*)>
InterfaceSlot Slot(const char* name)
{
    return {name, [] { return static_cast<void*>(Get()); }, [](void* p) { Set(static_cast<T*>(p)); }};
}

#define MODULE_SLOT(Name) Slot<Name, &Get##Name, &Set##Name>(#Name)

const InterfaceSlot kSlots[] = {
    MODULE_SLOT(Physics2DModuleInterface),
    MODULE_SLOT(ClothModuleInterface),
    MODULE_SLOT(PhysicsModuleInterface),
    MODULE_SLOT(TextRenderingModuleInterface),
    MODULE_SLOT(ScreenCaptureModuleInterface),
    MODULE_SLOT(UnsetModuleInterface),
    MODULE_SLOT(IMGUIModuleInterface),
    MODULE_SLOT(KestModuleInterface),
    MODULE_SLOT(OcclusionCullingModuleInterface),
    MODULE_SLOT(RealtimeGIModuleInterface),
    MODULE_SLOT(ParticleSystemModuleInterface),
    MODULE_SLOT(AudioModuleInterface),
    MODULE_SLOT(AnimationModuleInterface),
    MODULE_SLOT(VehiclesModuleInterface),
    MODULE_SLOT(VRModuleInterface),
    Slot<RaycastInterface, &GetRaycastInterface, &SetRaycastInterface>("RaycastInterface"),
    MODULE_SLOT(ClusterRendererModuleInterface),
    MODULE_SLOT(VideoModuleInterface),
    Slot<UIModuleRegistry, &GetUIModuleRegistry, &SetUIModuleRegistry>("UIModuleRegistry"),
    MODULE_SLOT(TerrainModuleInterface),
    MODULE_SLOT(LegacyAnimationModuleInterface),
    MODULE_SLOT(TerrainPhysicsModuleInterface),
};

#undef MODULE_SLOT
} // namespace

TEST(ModuleInterfaces, EveryPointerIsNullWhileNoModuleIsInitialised)
{
    for (const InterfaceSlot& slot : kSlots)
        EXPECT_EQ(slot.get(), nullptr) << slot.name;
}

TEST(ModuleInterfaces, EachSetterStoresIntoItsOwnSlotOnly)
{
    int objects[sizeof(kSlots) / sizeof(kSlots[0])] = {};
    for (size_t i = 0; i < sizeof(kSlots) / sizeof(kSlots[0]); ++i)
    {
        kSlots[i].set(&objects[i]);
        for (size_t j = 0; j < sizeof(kSlots) / sizeof(kSlots[0]); ++j)
            EXPECT_EQ(kSlots[j].get(), j == i ? static_cast<void*>(&objects[i]) : nullptr)
                << "after setting " << kSlots[i].name << ", " << kSlots[j].name;
        kSlots[i].set(nullptr);
        EXPECT_EQ(kSlots[i].get(), nullptr) << kSlots[i].name;
    }
}
