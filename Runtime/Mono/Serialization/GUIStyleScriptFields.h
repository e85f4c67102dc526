#pragma once
// What reading a script field of MoxelEngine.GUIStyle adds to the other engine value fields
// (WrapperScriptFields.h): the style's managed side keeps state of its own about the native style,
// so every read that changed a style tells the style through its "InternalOnAfterDeserialize".

#include "Runtime/Mono/ScriptingMethods.h"

// Calls the style's "InternalOnAfterDeserialize" (an instance method of the GUI module's style
// class or its bases, looked up afresh at every call): nothing for a null style, without the GUI
// module or without the method; an exception it throws is logged and goes no further.
void CallInternalOnAfterDeserialize(ScriptingObjectPtr style);
