// Mathematical helpers of scripts that the engine computes natively.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public partial struct Mathf
    {
        // Smooth two-dimensional noise in about 0..1 (slightly beyond at its extremes); the same
        // coordinates always give the same value.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float PerlinNoise(float x, float y);
    }
}
