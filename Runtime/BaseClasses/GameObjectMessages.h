#pragma once
// The messages that game objects send about themselves: a component left the list, the layer or
// tag changed, the culling scene changed. Registered before main like every module's messages;
// numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

// Carries the removed component (type Component); sent to the components that remain.
extern MessageIdentifier kOnDidRemoveComponent;
// Carries nothing.
extern MessageIdentifier kOnLayersChanged;
// Carries nothing.
extern MessageIdentifier kOnCullSceneChanged;
