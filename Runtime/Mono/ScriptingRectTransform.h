#pragma once
// The scripting host's side of RectTransform: its request that scripts re-apply the properties they
// drive becomes a call of the managed RectTransform.SendReapplyDrivenProperties. Installed and
// removed with the scripting bridges; main thread only.

#include "Runtime/BaseClasses/ObjectScriptingBridge.h"

// Calls the static SendReapplyDrivenProperties(RectTransform) of class MoxelEngine.RectTransform in
// the wrapper's own assembly with the wrapper. A missing method or a managed exception is reported
// as an error.
void InvokeManagedReapplyDrivenProperties(ScriptingObjectPtr wrapper);

void InstallRectTransformScripting();
void UninstallRectTransformScripting();
