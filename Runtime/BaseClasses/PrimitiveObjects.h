#pragma once
// Built into a library of its own above physics (Tools/Layers.txt): a primitive is assembled from
// the meshes, renderers, materials, colliders and built-in resources of the layers above the
// object model.
// The ready-made primitive game objects scripts ask for: a game object named after the shape with
// a mesh filter showing the built-in mesh of the shape, a collider that suits it and a mesh
// renderer with the default material. The cylinder takes a capsule collider and the plane and
// quad a mesh collider. Main thread only.

#include "Runtime/Core/Containers/String.h"

class GameObject;

enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// The primitive named after its type; null for a type outside 0 to 5.
GameObject* CreatePrimitive(PrimitiveType type);
// The primitive of the type under another name; null for a type outside 0 to 5. A collider class
// the player lacks is reported by the component adding and left out; a missing built-in mesh
// leaves the mesh filter empty.
GameObject* CreatePrimitiveObject(const core::string& name, PrimitiveType type);
