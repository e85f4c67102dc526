#pragma once
// Registration of the vehicles module with the engine's module initialisation, which calls it once, in the
// engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (WheelCollider), an initialise callback that creates and publishes
// VehiclesModuleInterface and a clean-up callback that releases VehiclesModuleInterface.
void RegisterVehiclesModule();
