// Immediate-mode drawing state: saving and restoring the graphics device's matrices, and loading
// the orthographic, pixel, identity and projection set-ups.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public static class GL
    {
        // Saves the view, world and projection matrices; at most 15 saves deep.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PushMatrix();

        // Restores the matrices of the matching PushMatrix.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PopMatrix();

        // Projection: the unit square from (0, 0) to (1, 1); view and world: the identity.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadOrtho();

        // Projection: the pixel rectangle of the camera now rendering; nothing without one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadPixelMatrix();

        // Projection: the given edges in pixels; view and world: the identity.
        public static void LoadPixelMatrix(float left, float right, float bottom, float top)
        {
            LoadPixelMatrixArgs(left, right, bottom, top);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void LoadPixelMatrixArgs(float left, float right, float bottom, float top);

        // View and world: the identity; the projection stays.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadIdentity();

        public static void LoadProjectionMatrix(Matrix4x4 mat)
        {
            INTERNAL_CALL_LoadProjectionMatrix(ref mat);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_LoadProjectionMatrix(ref Matrix4x4 mat);

        // The device forgets its cached state; the matrices stay.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void InvalidateState();
    }
}
