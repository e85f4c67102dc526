#pragma once
// Registration of the modules of input and cluster with the engine's module initialisation, which calls
// each function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry. Their script internal calls (ClusterNetwork, ClusterInput) are registered by the
// script bindings, so their internal-call entries are empty.

// Registers an initialise callback that hooks the start of the cluster renderer (InitializeClusterRenderer)
// to engineGraphicsInitialized and its shutdown to beforeShutdown, and a clean-up callback that unhooks both
// and destroys the module.
void RegisterClusterRendererModule();

// Registers an initialise callback that hooks the start of cluster input (InitializeClusterInput) to
// engineGraphicsInitialized, a clean-up callback that unhooks it and destroys the device map, and a run-once
// callback that registers the ClusterInputManager class when the type registry exists.
void RegisterClusterInputModule();
