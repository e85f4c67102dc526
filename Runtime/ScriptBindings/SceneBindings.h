#pragma once
// The internal calls behind the script value MoxelEngine.SceneManagement.Scene (a scene handle's
// validity, name, path, build index, loading state, GUID, root count and root game objects, and
// renaming a scene made at run time) and the static class SceneUtility, which converts between
// build indices and the build's scene paths without looking at the loaded scenes. A handle whose
// scene is gone reads as invalid: false, 0, -1, null texts and the zero GUID's text.

// The registrars of these internal calls (RegisterScriptBindings runs them).
void RegisterSceneBindings();
void RegisterSceneUtilityBindings();
