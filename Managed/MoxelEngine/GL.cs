// Immediate-mode drawing state: saving and restoring the graphics device's matrices.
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
    }
}
