#include "Runtime/VR/VRModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterVRInternalCalls()
{
    // Binding the natives of VRSettings, VRDevice, InputTracking, VRStats, Boundary and VRTestMock
    // needs the scripting host, which is not part of the runtime yet.
}

} // namespace

void RegisterVRModuleExtra()
{
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}

void RegisterVRModule()
{
    // Starting and stopping VR device support come with the device loader; until then both callbacks
    // are empty and the VR interface stays null.
    RegisterModuleCallbacks(&RegisterVRInternalCalls, &NoModuleCallback, &NoModuleCallback);
}
