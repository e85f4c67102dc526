#pragma once
// Registration of the modules of vr with the engine's module initialisation, which calls each function
// once, in the engine's fixed module order; each call puts one callback into each list of the callback
// registry.

// Registers an empty internal-call callback and empty initialise and clean-up callbacks.
void RegisterVRModuleExtra();

// Registers its script internal calls (VRSettings, VRDevice, InputTracking, VRStats, Boundary and
// VRTestMock) and empty initialise and clean-up callbacks.
void RegisterVRModule();
