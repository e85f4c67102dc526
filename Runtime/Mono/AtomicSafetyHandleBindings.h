#pragma once
// The internal calls behind the script class MoxelEngine.AtomicSafetyHandle. Each takes the
// managed handle struct {version word pointer; version} by reference and forwards it to the
// native safety handle; a failed read, write or deallocate check raises InvalidOperationException
// in the calling script.

// The registrar of these internal calls (RegisterAllInternalCalls runs it).
void RegisterAtomicSafetyHandleBindings();
