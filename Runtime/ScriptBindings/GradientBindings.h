#pragma once
// The internal calls behind the script class MoxelEngine.Gradient: the script object owns a native
// gradient, made by Init and freed by Cleanup (which also clears the object's field, so a second
// Cleanup does nothing). Key arrays cross as blocks of GradientColorKey and GradientAlphaKey
// records; a null array or one of more than eight keys is refused with a logged error and changes
// nothing.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterGradientBindings();
