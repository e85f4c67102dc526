#pragma once
// Registration of the JSON serialization module with the engine's module initialisation, which calls it
// once, in the engine's fixed module order; each call puts one callback into each list of the callback
// registry.

// Registers its script internal calls (JsonUtility), an initialise callback that builds the JSON field
// transfer tables after every assembly load (scriptDomainReloaded) and adds the JSON command lists to
// new serialization caches, and a clean-up callback that undoes both.
void RegisterJSONSerializeModule();
