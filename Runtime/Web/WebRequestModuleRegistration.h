#pragma once
// Registration of the modules of web requests with the engine's module initialisation, which calls each
// function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry.

// Registers its script internal calls (MoxelWebRequest, DownloadHandler and UploadHandler) and empty
// initialise and clean-up callbacks.
void RegisterMoxelWebRequestModule();

// Registers its script internal calls (DownloadHandlerAudioClip and DownloadHandlerMovieTexture) and empty
// initialise and clean-up callbacks.
void RegisterMoxelWebRequestAudioModule();

// Registers its script internal calls (DownloadHandlerTexture) and empty initialise and clean-up callbacks.
void RegisterMoxelWebRequestTextureModule();

// Registers its script internal calls (WebRequestWWW) and empty initialise and clean-up callbacks.
void RegisterMoxelWebRequestWWWModule();
