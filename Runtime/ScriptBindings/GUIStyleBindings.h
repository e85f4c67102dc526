#pragma once
// The internal calls behind the script classes MoxelEngine.GUIStyle and MoxelEngine.GUIStyleState.
// A script style owns a native GUIStyle in its default state, made by Init and freed by Cleanup
// (which also clears the object's field, so a second Cleanup does nothing). The style's states and
// offsets are handed to scripts as the addresses of those members inside the native style, which
// keeps its place for the style's life (serialization rewrites it in place). A state made on its
// own owns its native state the same way.

// The registrar of these internal calls (RegisterScriptBindings runs it); it also hands the GUI
// module the managed style class (IMGUIScriptingClasses.h).
void RegisterGUIStyleBindings();
