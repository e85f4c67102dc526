#pragma once
// What the player does around a scene load: destroying the current scene's objects when a scene
// replaces it (UnloadGameScene), the clean-up once a loaded scene's objects are awake
// (PostLoadLevelCleanup), and the first scene of the build (BeginFirstSceneLoad). The engine's
// initialisation hands the first two to the scene loading as its SceneLoadServices. Main thread.

class LoadSceneOperation;

// Every live game object that is neither persistent nor carries hide flag 4 is destroyed, roots
// first, then the scenes are dropped; "UnloadTime: %f ms" is printed.
void UnloadGameScene();
// The callbacks of the level-load end, the messages logged once forgotten, the delayed calls of
// the asset-unload phase, and the quality level applied again.
void PostLoadLevelCleanup();

// Installs and removes the services above (with the input and time notes of a load and the
// initialise-on-load methods that run once the first scene loaded).
void InstallPlayerSceneLoadServices();
void RemovePlayerSceneLoadServices();

// Makes an empty scene active, runs the before-first-scene callbacks, then, unless a VR device
// shows its own splash screen (it is asked to make it, and null is returned), loads build scene 0
// as the first scene: queued and returned (the caller holds one reference) with async, else loaded
// and integrated before it returns (null). Null too when there is no scene to load. Loaded at once,
// *levelUnreadable (when given) tells whether its level file could not be read.
LoadSceneOperation* BeginFirstSceneLoad(bool async, bool* levelUnreadable = nullptr);
