#pragma once
// Registration of the remote-screen bridge module with the engine's module initialisation, which calls it
// once, in the engine's fixed module order; each call puts one callback into each list of the callback
// registry.

// Registers an empty internal-call callback and empty initialise and clean-up callbacks.
void RegisterRemoteScreenModule();
