#pragma once
// The root transforms of one scene as the object model keeps them: an intrusive circular list
// threaded through the transforms' own scene-root nodes. A transform is in at most one list, and
// exactly while its node is linked; it then names the list's scene. New roots are linked at the end
// and every walk starts at the front, so roots come back in the order they were added. The scene
// manager's scene records derive from this class; the object model links a transform that becomes
// a root into the list of the hierarchy it came from, or into the list the scene manager names
// through SetNewRootSceneFunction. Main thread only; nothing here allocates.

#include <cstddef>

class Transform;

// Links a root transform into its scene's list of roots; unlinked while previous and next are null.
struct TransformSceneRootNode
{
    TransformSceneRootNode* previous = nullptr;
    TransformSceneRootNode* next = nullptr;
    Transform* owner = nullptr;

    bool IsLinked() const { return previous != nullptr || next != nullptr; }
    void Unlink();
};

class SceneRootList
{
public:
    SceneRootList();
    SceneRootList(const SceneRootList&) = delete;
    SceneRootList& operator=(const SceneRootList&) = delete;
    // Roots still listed are unlinked, so none keeps a link into a freed scene.
    virtual ~SceneRootList();

    // Links an unlinked transform as the latest root, names this scene in it and, when it belongs
    // to a game object, calls the rootAttachedToScene callbacks with that game object. A transform
    // that is already linked (in any list) is left alone and nothing is notified.
    void AddRootTransform(Transform& transform);
    // Unlinks the transform from whichever list holds it and forgets the scene it named (also
    // when it was not linked).
    static void RemoveRootTransform(Transform& transform);
    // Unlinks every root; destroys nothing.
    void DetachAllRoots();
    // Moves every root of source behind this list's roots, in their order, naming this scene in
    // them; source is left empty and nothing is notified.
    void AppendRootsOf(SceneRootList& source);

    // Counted along the list: a root deleted with its transform unlinks itself.
    std::size_t GetRootCount() const;
    bool HasNoRoots() const { return m_Anchor.next == &m_Anchor; }
    // The earliest root, or null; NextRoot gives the one after it, null after the latest.
    Transform* FirstRoot() const;
    Transform* NextRoot(const Transform& root) const;

private:
    // Links the node at the end and names this scene; the node is unlinked.
    void LinkAtEnd(Transform& transform);

    TransformSceneRootNode m_Anchor; // its owner stays null
};

// The scene a transform that becomes a root joins when its own hierarchy names none: loaded
// transforms join the scene being integrated before the active one, transforms made at run time
// the active one. The scene manager installs it; without it such roots join no list.
typedef SceneRootList* (*NewRootSceneFunction)(bool loadedFromFile);
void SetNewRootSceneFunction(NewRootSceneFunction function);
SceneRootList* GetSceneForNewRoot(bool loadedFromFile);
