#pragma once
// Registration of the audio module with the engine's module initialisation, which calls it once, in the
// engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (AudioSource, AudioClip, the reverb zones and filters; those of
// WebCamTexture are among the script bindings), the AudioManager class, the video texture classes of the
// platform's cameras, an initialise callback that creates and publishes the module's AudioModule and a
// clean-up callback that releases it and the camera list.
void RegisterAudioModule();
