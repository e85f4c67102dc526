#pragma once
// RectTransform: the transform of user-interface objects. Two anchors (fractions of the father's
// rectangle), an anchored position, a size delta and a pivot give it a rectangle and the x and y of
// its local position; z stays free. The two are kept in step both ways: changing the rectangle
// values moves the transform, and a move made by other code becomes a new anchored position.
// Rectangle changes travel down to child RectTransforms, which hear
// "OnRectTransformDimensionsChange" before their fathers. The cached rectangle is recomputed
// lazily. Main thread only. The class hooks InitializeClass and CleanupClass run with the other
// classes' hooks, after the messages are numbered.

#include <cstdint>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kOnRectTransformRemoved;

// Floats whose sign bits agree and whose bit patterns differ by at most 10; floats of different
// signs only when they compare equal (0 and -0).
bool RectValuesApproximatelyEqual(float a, float b);
bool RectValuesApproximatelyEqual(const Vector2f& a, const Vector2f& b);

class GameObject;

// What a RectTransform reads of its game object's sprite renderer to fit itself to the sprite. The
// 2-D library, which owns sprites and their renderer, installs its answers when its classes
// register; until then no game object has a sprite renderer to fit to.
struct RectTransformSpriteQueries
{
    // False when the game object has no sprite renderer; otherwise the instance ID of the sprite
    // it shows (0 for none).
    bool (*findRendererSprite)(GameObject& go, InstanceID& sprite);
    // The sprite's rectangle in world units (pixels over pixels per unit); false when the ID no
    // longer names a sprite.
    bool (*getSpriteSize)(InstanceID sprite, Vector2f& size);
    // The lower-left corner of the sprite's local bounds, drawn without flips; false when the ID no
    // longer names a sprite.
    bool (*getSpriteBoundsMin)(InstanceID sprite, Vector2f& corner);
};
// Null uninstalls; the caller keeps the record alive while it is installed.
void SetRectTransformSpriteQueries(const RectTransformSpriteQueries* queries);

// How a RectTransform asks the scripts to re-apply the properties they drive, given its managed
// wrapper. The scripting host installs its handler when it starts and removes it when it stops;
// without one nothing is asked.
typedef void (*RectTransformReapplyDrivenPropertiesHandler)(ScriptingObjectPtr wrapper);
// Null uninstalls.
void SetRectTransformReapplyDrivenPropertiesHandler(RectTransformReapplyDrivenPropertiesHandler handler);

class RectTransform : public Transform
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(RectTransform, Transform, 224)

    explicit RectTransform(MemLabelIdentifier label);
    ~RectTransform() override;

    // Handles "OnTransformChanged" for the class, registers the older stored name of the anchored
    // position and the animation binding of the local z. Clean-up withdraws and frees the binding.
    static void InitializeClass();
    static void CleanupClass();
    // Gives the core class record its factory and the two class hooks above.
    static bool RegisterFactory();
    // Without an animation module nothing is made; unregistering withdraws the binding from the
    // module before freeing it.
    static void RegisterAnimationBinding();
    static void UnregisterAnimationBinding();

    void Reset() override;
    // Fits the rectangle to the sprite of a sprite renderer on the same game object (through the
    // installed sprite queries).
    void ResetFromOwner() override;
    // Modes 0 and 16 update with notification (and ask scripts to re-apply their drivers); 3, 4
    // and 8 update silently.
    void AwakeFromLoad(int awakeMode) override;
    void Deactivate(int operation) override;
    void DidReplaceTransform() override;

    // Stored forms: the transform's fields, then the five vectors. Every read marks the rectangle
    // dirty; the reference remap is the transform's.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // The rectangle in the transform's own space, brought up to date first when dirty.
    const Rectf& GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Each stores a value that is not approximately the stored one and updates with notification.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores only; for a RectTransform taking the place of a plain transform.
    void SetAnchoredPositionWithoutUpdate(const Vector2f& value) { m_AnchoredPosition = value; }
    bool IsRectDirty() const { return m_RectDirty; }

    enum UpdateRectBits
    {
        kLocalPositionChangedBit = 1,
        kRectChangedBit = 2,
    };
    // Recomputes this object alone: its local x and y (stored without dispatch) and its cached
    // rectangle. Returns the UpdateRectBits of what changed.
    int UpdateRect();
    // UpdateRect, then a moved transform is announced with 0x101; a changed rectangle updates the
    // child RectTransforms and, with notify, tells this game object. Objects destroyed by the
    // receivers are not touched afterwards.
    void UpdateRectTransform(bool notify);
    // With a rectangle other than the cached one: it becomes the cached rectangle (the position is
    // left) and the children and message follow as for a changed size. Null: UpdateRectTransform.
    void UpdateRectTransformWithRect(bool notify, const Rectf* rect);

    struct ParentSpaceRect
    {
        Vector2f min;
        Vector2f size;
    };
    ParentSpaceRect ComputeRectInParentSpace();
    Vector2f ComputePivotPosition();
    Rectf ComputeRect();
    Vector3f ComputeLocalPosition();

    // The state a keep-world re-parenting keeps: the rectangle's size and the world position.
    void GetRectSizeAndWorldPosition(Vector3f& worldPosition, Vector2f& size);
    void RestoreRectSizeAndWorldPosition(const Vector3f& worldPosition, const Vector2f& size, bool notify);

    // Corners counter-clockwise from the lower left, in local and in world space.
    void GetLocalCorners(Vector3f corners[4]);
    void GetWorldCorners(Vector3f corners[4]);

    // The player keeps no record of driven properties: these ignore their arguments, the getters
    // answer null and 0, and scripts re-apply their drivers when asked.
    void SetDrivenByObject(Object* object) { (void)object; }
    void SetDrivenProperties(int mask) { (void)mask; }
    Object* GetDrivenByObject() const { return nullptr; }
    int GetDrivenProperties() const { return 0; }
    // Hands this object's managed wrapper to the scripting host's handler; nothing without a
    // wrapper or a handler.
    void SendReapplyDrivenProperties();

    // The receiver of "OnTransformChanged": a new father recomputes the rectangle; a position set
    // by other code becomes the anchored position.
    void OnTransformChanged(int flags);

private:
    Rectf GetParentRect();

    Rectf m_CachedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_RectDirty;
};

// The transform as a RectTransform when that is its exact class, else null: re-parenting with world
// values kept and copying world values keep a rectangle's size and world position then.
RectTransform* AsExactRectTransform(Transform& transform);
