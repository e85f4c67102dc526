#pragma once
// The transform-tree operations that adding and destroying components need, installed by the
// transform class's parenting code: handing a game object's transform slot to a new transform, and
// taking a destroyed subtree's top transform out of its father. Until they are installed a second
// transform class cannot replace a game object's transform, and a game object under a parent
// cannot be destroyed (it would leave its father pointing at freed transforms). Main thread only.

class Component;
class GameObject;

struct TransformSlotOperations
{
    // Gives newTransform (produced and reset, not attached) the place of the game object's
    // transform: its parent link or scene-root place, its children, its hierarchy slot and entry 0
    // of the component list; deletes the old transform at once and then tells the new one that it
    // replaced it. False, with nothing changed, when it could not.
    bool (*replaceTransformComponent)(GameObject& go, Component& newTransform);
    // Takes the transform out of its father's children; its subtree leaves the father's hierarchy.
    void (*detachForDestruction)(Component& transform);
};

// Null uninstalls; the caller keeps the table alive while installed.
void SetTransformSlotOperations(const TransformSlotOperations* operations);
const TransformSlotOperations* GetTransformSlotOperations();
