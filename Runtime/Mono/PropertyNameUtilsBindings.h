#pragma once
// The internal call behind the script class MoxelEngine.PropertyNameUtils: a property name's id is
// the CRC-32 of its UTF-8 text, 0 for a null name.

// The registrar of this internal call (RegisterAllInternalCalls runs it).
void RegisterPropertyNameUtilsBindings();
