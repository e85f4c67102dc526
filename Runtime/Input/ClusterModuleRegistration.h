#pragma once
// Registration of the modules of input and cluster with the engine's module initialisation, which calls
// each function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry.

// Registers its script internal calls (ClusterNetwork), an initialise callback that hooks
// engineGraphicsInitialized and a clean-up callback that unhooks engineGraphicsInitialized.
void RegisterClusterRendererModule();

// Registers its script internal calls (ClusterInput), an initialise callback that hooks
// engineGraphicsInitialized and a clean-up callback that unhooks engineGraphicsInitialized.
void RegisterClusterInputModule();
