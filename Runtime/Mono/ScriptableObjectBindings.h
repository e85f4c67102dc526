#pragma once
// The internal calls of MoxelEngine.ScriptableObject: creation by type and by script name, and the
// constructor's binding of an object made with new.

void RegisterScriptableObjectBindings();
