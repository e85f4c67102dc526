#include "Runtime/Core/Modules/ModuleInterfaces.h"

// Each pointer is constant-initialised to null, so it reads null even from static constructors.
#define MOXEL_MODULE_INTERFACE_SLOT(Type, Name)                                                              \
    namespace                                                                                                \
    {                                                                                                        \
    Type* s_##Name = nullptr;                                                                                \
    }                                                                                                        \
    Type* Get##Name()                                                                                        \
    {                                                                                                        \
        return s_##Name;                                                                                     \
    }                                                                                                        \
    void Set##Name(Type* module)                                                                             \
    {                                                                                                        \
        s_##Name = module;                                                                                   \
    }

MOXEL_MODULE_INTERFACE_SLOT(Physics2DModuleInterface, Physics2DModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(ClothModuleInterface, ClothModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(PhysicsModuleInterface, PhysicsModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(TextRenderingModuleInterface, TextRenderingModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(ScreenCaptureModuleInterface, ScreenCaptureModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(UnsetModuleInterface, UnsetModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(IMGUIModuleInterface, IMGUIModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(KestModuleInterface, KestModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(OcclusionCullingModuleInterface, OcclusionCullingModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(RealtimeGIModuleInterface, RealtimeGIModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(ParticleSystemModuleInterface, ParticleSystemModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(AudioModuleInterface, AudioModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(AnimationModuleInterface, AnimationModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(VehiclesModuleInterface, VehiclesModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(VRModuleInterface, VRModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(RaycastInterface, RaycastInterface)
MOXEL_MODULE_INTERFACE_SLOT(ClusterRendererModuleInterface, ClusterRendererModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(VideoModuleInterface, VideoModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(UIModuleRegistry, UIModuleRegistry)
MOXEL_MODULE_INTERFACE_SLOT(TerrainModuleInterface, TerrainModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(LegacyAnimationModuleInterface, LegacyAnimationModuleInterface)
MOXEL_MODULE_INTERFACE_SLOT(TerrainPhysicsModuleInterface, TerrainPhysicsModuleInterface)

#undef MOXEL_MODULE_INTERFACE_SLOT
