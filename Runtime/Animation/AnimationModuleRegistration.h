#pragma once
// Registration of the animation module with the engine's module initialisation, which calls it once, in the
// engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (Animator, Animation, AnimationState, AnimationClip, AvatarMask and
// the animation playables), an initialise callback that creates and publishes AnimationModuleInterface and
// hooks scriptCacheCreated and a clean-up callback that unhooks scriptCacheCreated and releases
// AnimationModuleInterface.
void RegisterAnimationModule();
