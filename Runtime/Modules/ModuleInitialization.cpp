#include "Runtime/Modules/ModuleInitialization.h"

#include "Platform/Linux/RemoteScreen/RemoteScreenModuleRegistration.h"
#include "Runtime/2D/SpriteMaskModuleRegistration.h"
#include "Runtime/AI/AIModuleRegistration.h"
#include "Runtime/Animation/AnimationModuleRegistration.h"
#include "Runtime/Audio/AudioModuleRegistration.h"
#include "Runtime/Camera/Occlusion/OcclusionCullingModuleRegistration.h"
#include "Runtime/Cloth/ClothModuleRegistration.h"
#include "Runtime/CloudServices/CloudServicesModuleRegistration.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Director/DirectorModuleRegistration.h"
#include "Runtime/Graphics/Textures/ImageModuleRegistration.h"
#include "Runtime/IMGUI/IMGUIModuleRegistration.h"
#include "Runtime/Input/ClusterModuleRegistration.h"
#include "Runtime/JSON/JSONSerializeModuleRegistration.h"
#include "Runtime/LegacyParticles/ParticlesLegacyModuleRegistration.h"
#include "Runtime/Networking/Transport/KestModuleRegistration.h"
#include "Runtime/ParticleSystem/ParticleSystemModuleRegistration.h"
#include "Runtime/Physics/PhysicsModuleRegistration.h"
#include "Runtime/Physics/TerrainPhysicsModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DModuleRegistration.h"
#include "Runtime/Terrain/TerrainModuleRegistration.h"
#include "Runtime/Text/TextRenderingModuleRegistration.h"
#include "Runtime/UI/UIModuleRegistration.h"
#include "Runtime/VR/VRModuleRegistration.h"
#include "Runtime/Vehicles/VehiclesModuleRegistration.h"
#include "Runtime/Video/VideoModuleRegistration.h"
#include "Runtime/Web/WebRequestModuleRegistration.h"

const ModuleRegistrationFunction kModuleRegistrationOrder[kModuleCount] = {
    &RegisterClusterRendererModule,
    &RegisterClusterInputModule,
    &RegisterUIModule,
    &RegisterSpriteMaskModuleExtra,
    &RegisterKestModule,
    &RegisterDirectorModuleExtra,
    &RegisterRemoteScreenModule,
    &RegisterMoxelWebRequestModule,
    &RegisterMoxelWebRequestAudioModule,
    &RegisterMoxelWebRequestTextureModule,
    &RegisterMoxelWebRequestWWWModule,
    &RegisterAnimationModule,
    &RegisterParticleSystemModule,
    &RegisterParticlesLegacyModule,
    &RegisterTerrainModule,
    &RegisterAIModule,
    &RegisterTerrainPhysicsModule,
    &RegisterPhysicsModule,
    &RegisterPhysics2DModule,
    &RegisterSpriteMaskModule,
    &RegisterMoxelConnectModule,
    &RegisterVRModuleExtra,
    &RegisterMoxelAnalyticsModule,
    &RegisterCrashReportingModule,
    &RegisterPerformanceReportingModule,
    &RegisterAudioModule,
    &RegisterDirectorModule,
    &RegisterTextRenderingModule,
    &RegisterOcclusionCullingModule,
    &RegisterVRModule,
    &RegisterIMGUIModule,
    &RegisterJSONSerializeModule,
    &RegisterVideoModule,
    &RegisterKestModuleExtra,
    &RegisterVehiclesModule,
    &RegisterClothModule,
    &RegisterImageConversionModule,
    &RegisterScreenCaptureModule,
    &RegisterVideoModuleExtra,
};

void RegisterAllModules()
{
    for (ModuleRegistrationFunction registerModule : kModuleRegistrationOrder)
        registerModule();
}

void InitializeModulesOnce(CallbackRegistry& registry)
{
    if (registry.modulesInitialized != 0)
        return;
    RegisterAllModules();
    ExecuteRuntimeInitializations();
    registry.runOnce.Invoke(registry);
    registry.modulesInitialized = 1;
}
