#pragma once
// Registration of the UI module with the engine's module initialisation, which calls it once, in the
// engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (Canvas, CanvasRenderer, CanvasGroup and RectTransformUtility) and
// empty initialise and clean-up callbacks.
void RegisterUIModule();
