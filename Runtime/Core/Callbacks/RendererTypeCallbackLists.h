#pragma once
// The renderer-type callback lists, one per renderer type (its RendererType number): before a
// camera draws the visible renderers of a type (or a light's shadow pass its casters), every
// callback of that type's list runs with those renderers, their count, the camera (null when none
// renders) and the world-to-camera matrix they are drawn with. A type registers its callback in its
// class start-up and removes it in its clean-up; the camera's loop, which sits below the renderers,
// reaches them through these lists. Constant-initialised, never destroyed; main thread.

#include <cstdint>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"

class Camera;
class Matrix4x4f;
class Renderer;

using RendererTypeCallbackList = CallbackArray<Renderer* const*, std::uint64_t, Camera*, const Matrix4x4f&>;

// The list of a renderer type below kRendererTypeCount.
RendererTypeCallbackList& GetRendererTypeCallbacks(int rendererType);
