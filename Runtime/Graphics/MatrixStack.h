#pragma once
// MatrixStack: a stack of 16 Matrix4x4f slots whose top is the current value; it never goes below
// one slot. Three global stacks (world, view, projection) save and restore the graphics device's
// matrices for the immediate-mode GL calls; the stacks themselves never touch a device. Main
// thread only, no locking.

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
