#pragma once
// The internal calls behind the script class MoxelEngine.SceneManagement.SceneManager: the list of
// scenes and the active scene, lookups by name, path and build index, loads and unloads (each
// asynchronous one handed to the script as an AsyncOperation), scenes made at run time, merging
// scenes and moving a root game object into another scene. Every check of a call comes before its
// first change, so a call that raises changes nothing.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterSceneManagerBindings();
