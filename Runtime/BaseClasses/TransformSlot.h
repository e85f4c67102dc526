#pragma once
// Keeping a game object's one transform in entry 0 of its component list when transforms are
// exchanged: a transform of another class takes the place of the current one, one transform is
// merged into another (its place in the tree, its children and optionally its local values), and a
// game object with several transform-derived components is reduced to one. The removed transforms
// are deleted at once. Main thread only; activation passes and component code run inside.

class GameObject;
class Transform;

// newTransform (made and reset, not attached to any game object) takes the place of the transform
// in entry 0: its father's slot or its scene root-list place, its children, its hierarchy node and
// the list entry. The old transform is deleted at once (no component-removed message), then the new
// one is told with DidReplaceTransform. False, reported, with nothing changed, when entry 0 holds
// no transform or newTransform is attached already.
bool ReplaceTransformComponent(GameObject& go, Transform& newTransform);

// Hands removed's place in the tree and its children to survivor; with copyLocal survivor also takes
// removed's local position, rotation and scale (without dispatching) and is told with
// DidReplaceTransform. Neither transform leaves a component list; removed is not deleted. A merge
// that would make a transform its own ancestor leaves that link out.
void MergeTransformInto(Transform& removed, Transform& survivor, bool copyLocal);

// Merges every transform-derived component of go into one (the first one's class wins, except that
// a later class replaces an earlier one unless laterClassWins is false and the earlier one is a
// RectTransform), adds a Transform when there is none (reported), and puts the survivor in entry 0.
// A game object that is persistent is left alone with several transforms unless repairPersistent.
// True when go had exactly one transform-derived component.
bool EnsureUniqueTransform(GameObject& go, bool laterClassWins, bool repairPersistent);
