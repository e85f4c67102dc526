#pragma once
// Packing lists of rectangle sizes into fixed-size atlas pages with the split tree of PackingNode:
// each size goes, in the given order, into the first page that has room, a new page being opened
// when none has. Sizes too large for an empty page are scaled down to fit it. Main thread or any
// one thread per call.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"

// False (outputs cleared) for a negative padding or page size, a negative or NaN size, or when
// *cancel becomes true between two tries. sizes may be scaled down in place; positions[k] is
// size k's top-left corner in page atlasIndices[k].
bool PackRectsIntoAtlases(dynamic_array<Vector2f>& sizes, int atlasWidth, int atlasHeight,
                          dynamic_array<Vector2f>& positions, dynamic_array<int>& atlasIndices, int& atlasCount,
                          float padding, const volatile bool* cancel);
