#pragma once
// Helpers shared by the files of the embedding layer, and the attribute that exports its entry
// points from the shared library (everything else is hidden).

#include "Kits/MonoEmbedding/MonoStockApi.h"

#define MOXEL_MONO_EXPORT __attribute__((visibility("default")))

// True when the class was made from a generic definition by filling in type arguments.
bool IsInflatedClass(MonoClass* klass);
