#pragma once
// The bounds of a game object's renderer: its first component that is a renderer (of any renderer
// class) answers, after bringing its transform data up to date. A box whose extent is exactly
// zero in all three components counts as no bounds. Main thread only.

#include "Runtime/Geometry/AABB.h"

class GameObject;

// The world bounds; false (and a zero box) without a renderer or bounds.
bool TryGetRendererWorldBounds(GameObject& go, AABB& out);
// The same rule, the box itself (zero when there are none).
AABB GetRendererWorldBounds(GameObject& go);
// The local bounds carried into the space of the transform the renderer draws with; false (and a
// zero box) without a renderer or bounds.
bool GetRendererBoundsInLocalSpace(GameObject& go, AABB& out);
// The eight world corners (AABB corner order) of the renderer's box: a skinned renderer's world
// box, for any other renderer its local box carried by the matrix it draws with. False without a
// renderer (out untouched) or when the box has zero extent (out filled).
bool GetRendererWorldCorners(GameObject& go, Vector3f out[8]);
