#pragma once
// Registration of the modules of textures and images with the engine's module initialisation, which calls
// each function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry.

// Registers its script internal calls (ImageConversion), an initialise callback that installs the OpenGL
// device's read-back image writer and a clean-up callback that removes it.
void RegisterImageConversionModule();

// Registers its script internal calls (ScreenCapture), an initialise callback that creates and publishes
// ScreenCaptureModuleInterface and installs the capture step, and a clean-up callback that releases it,
// removes the step and waits for a screenshot being written.
void RegisterScreenCaptureModule();
