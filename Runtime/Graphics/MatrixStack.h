#pragma once
// MatrixStack: a stack of 16 Matrix4x4f slots whose top is the current value; it never goes below
// one slot. Three global stacks (world, view, projection) save and restore the graphics device's
// matrices for the immediate-mode GL calls; the stacks themselves never touch a device. The GL
// loads below set the usual orthographic, pixel and identity set-ups. Main thread only, no locking.

#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

class MatrixStack
{
public:
    static constexpr int kCapacity = 16;

    MatrixStack();

    // Duplicates the top; "Matrix stack full depth reached" (nothing changed) at full depth.
    void Push();
    // Writes m into the current top, then opens the slot above it, so the matching Pop makes m the
    // top again; the same full check.
    void Push(const Matrix4x4f& m);
    // "Matrix stack empty" (nothing changed) at depth 1.
    void Pop();
    void SetMatrix(const Matrix4x4f& m);
    void SetIdentity();
    // top = top x m.
    void MultMatrix(const Matrix4x4f& m);
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    // A slot below the depth; not checked.
    const Matrix4x4f& GetMatrix(int index) const { return m_Matrices[index]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kCapacity];
    int m_Depth = 1;
};

MatrixStack& GetWorldMatrixStack();
MatrixStack& GetViewMatrixStack();
MatrixStack& GetProjectionMatrixStack();

// GL.PushMatrix: the device's view, world and projection (as passed to it) pushed in that order.
void GLPushMatrix(GfxDevice& device);
// GL.PopMatrix: world, view and projection popped, then the device's projection, view and world
// (last, since setting the view resets it) set from the tops.
void GLPopMatrix(GfxDevice& device);
// GL.LoadOrtho: the projection ortho(0, 1, 0, 1, -1, 100), then the view the identity (which makes
// the world matrix the identity too).
void GLLoadOrtho(GfxDevice& device);
// GL.LoadPixelMatrix: while a camera renders, the projection ortho over its pixel rectangle (near
// -1, far 100) and the view the identity; without one nothing changes.
void GLLoadPixelMatrix(GfxDevice& device);
// GL.LoadPixelMatrix(left, right, bottom, top): ortho(left, left + (right - left), bottom, bottom +
// (top - bottom), -1, 100), the right and top edges recomputed in float; the view the identity.
void GLLoadPixelMatrix(GfxDevice& device, float left, float right, float bottom, float top);
// GL.LoadIdentity: the view (and so the world) the identity; the projection stays.
void GLLoadIdentity(GfxDevice& device);
// GL.LoadProjectionMatrix: the projection set, then the combined view-projection recomputed.
void GLLoadProjectionMatrix(GfxDevice& device, const Matrix4x4f& projection);
// GL.InvalidateState: push, the device forgets its cached state, pop, so the three matrices come
// back as they were.
void GLInvalidateState(GfxDevice& device);
