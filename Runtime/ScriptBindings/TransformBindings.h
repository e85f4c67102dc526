#pragma once
// The internal calls of MoxelEngine.Transform: its local and world pose, the space conversions,
// the hasChanged flag, and its place in the hierarchy (parent, children, sibling order, search by
// path, the capacity of the hierarchy's storage). Each checks that the wrapper still has its
// transform (NullReferenceException otherwise) and hands the work to the transform.

void RegisterTransformBindings();
