#pragma once
// Process-wide pointers through which optional modules publish their interface object, so that
// other code reaches a module without linking to it and can test whether it is present. A module
// stores its object from its initialise callback and null from its clean-up callback, after
// destroying the object. Users must test for null before every use. The pointers are written on
// the main thread during start-up and shutdown only; nothing here locks or checks.

// The interface classes are defined by their modules.
class AnimationModuleInterface;
class AudioModuleInterface;
class ClothModuleInterface;
class ClusterRendererModuleInterface;
class IMGUIModuleInterface;
class KestModuleInterface;
class LegacyAnimationModuleInterface;
class OcclusionCullingModuleInterface;
class ParticleSystemModuleInterface;
class Physics2DModuleInterface;
class PhysicsModuleInterface;
class RaycastInterface;
class RealtimeGIModuleInterface;
class ScreenCaptureModuleInterface;
class TerrainModuleInterface;
class TerrainPhysicsModuleInterface;
class TextRenderingModuleInterface;
class UIModuleRegistry;
class UnsetModuleInterface;
class VehiclesModuleInterface;
class VideoModuleInterface;
class VRModuleInterface;

Physics2DModuleInterface* GetPhysics2DModuleInterface();
void SetPhysics2DModuleInterface(Physics2DModuleInterface* module);

ClothModuleInterface* GetClothModuleInterface();
void SetClothModuleInterface(ClothModuleInterface* module);

PhysicsModuleInterface* GetPhysicsModuleInterface();
void SetPhysicsModuleInterface(PhysicsModuleInterface* module);

TextRenderingModuleInterface* GetTextRenderingModuleInterface();
void SetTextRenderingModuleInterface(TextRenderingModuleInterface* module);

ScreenCaptureModuleInterface* GetScreenCaptureModuleInterface();
void SetScreenCaptureModuleInterface(ScreenCaptureModuleInterface* module);

// No module sets this one; its users behave as with a missing module.
UnsetModuleInterface* GetUnsetModuleInterface();
void SetUnsetModuleInterface(UnsetModuleInterface* module);

IMGUIModuleInterface* GetIMGUIModuleInterface();
void SetIMGUIModuleInterface(IMGUIModuleInterface* module);

KestModuleInterface* GetKestModuleInterface();
void SetKestModuleInterface(KestModuleInterface* module);

OcclusionCullingModuleInterface* GetOcclusionCullingModuleInterface();
void SetOcclusionCullingModuleInterface(OcclusionCullingModuleInterface* module);

RealtimeGIModuleInterface* GetRealtimeGIModuleInterface();
void SetRealtimeGIModuleInterface(RealtimeGIModuleInterface* module);

ParticleSystemModuleInterface* GetParticleSystemModuleInterface();
void SetParticleSystemModuleInterface(ParticleSystemModuleInterface* module);

AudioModuleInterface* GetAudioModuleInterface();
void SetAudioModuleInterface(AudioModuleInterface* module);

AnimationModuleInterface* GetAnimationModuleInterface();
void SetAnimationModuleInterface(AnimationModuleInterface* module);

VehiclesModuleInterface* GetVehiclesModuleInterface();
void SetVehiclesModuleInterface(VehiclesModuleInterface* module);

// Set and cleared by the VR device loader as devices are loaded and unloaded.
VRModuleInterface* GetVRModuleInterface();
void SetVRModuleInterface(VRModuleInterface* module);

RaycastInterface* GetRaycastInterface();
void SetRaycastInterface(RaycastInterface* module);

ClusterRendererModuleInterface* GetClusterRendererModuleInterface();
void SetClusterRendererModuleInterface(ClusterRendererModuleInterface* module);

VideoModuleInterface* GetVideoModuleInterface();
void SetVideoModuleInterface(VideoModuleInterface* module);

UIModuleRegistry* GetUIModuleRegistry();
void SetUIModuleRegistry(UIModuleRegistry* module);

TerrainModuleInterface* GetTerrainModuleInterface();
void SetTerrainModuleInterface(TerrainModuleInterface* module);

LegacyAnimationModuleInterface* GetLegacyAnimationModuleInterface();
void SetLegacyAnimationModuleInterface(LegacyAnimationModuleInterface* module);

TerrainPhysicsModuleInterface* GetTerrainPhysicsModuleInterface();
void SetTerrainPhysicsModuleInterface(TerrainPhysicsModuleInterface* module);
