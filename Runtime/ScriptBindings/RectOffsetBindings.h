#pragma once
// The internal calls behind the script class MoxelEngine.RectOffset: the script object owns a
// native RectOffset of zeros made by Init and freed by Cleanup (which also clears the object's
// field, so a second Cleanup does nothing); the four edges are read and set through it.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterRectOffsetBindings();
