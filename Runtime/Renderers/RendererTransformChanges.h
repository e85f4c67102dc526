#pragma once
// What the transform jobs of renderer types share: finding the renderer of each changed transform
// with its world matrix and transform type, and a renderer asking its transform's change dispatch
// to hand the transform's changes to its type's job.

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Math/Matrix4x4.h"

class Renderer;

// The world matrix, transform type and game object of a changed transform (null game object for a
// transform without one).
struct ChangedTransform
{
    GameObject* gameObject;
    Matrix4x4f worldMatrix;
    std::uint32_t transformType;
};
ChangedTransform ReadChangedTransform(const TransformAccess& access);

// Calls apply(renderer, world matrix, transform type) for the T on the game object of every
// transform; transforms without one are skipped.
template <class T, class Apply>
void ForEachRendererOfChangedTransforms(const TransformAccess* transforms, std::uint32_t count, Apply apply)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const ChangedTransform changed = ReadChangedTransform(transforms[i]);
        T* renderer = changed.gameObject != nullptr ? changed.gameObject->QueryComponent<T>() : nullptr;
        if (renderer != nullptr)
            apply(*renderer, changed.worldMatrix, changed.transformType);
    }
}

// Nothing while there is no change dispatch, the renderer's type has no job or it has no transform.
void WatchRendererTransform(Renderer& renderer);
