// The compass as scripts reach it; a desktop has none, so every value reads 0.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class Compass
    {
        public static extern float magneticHeading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float trueHeading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float headingAccuracy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Vector3 rawVector { get { Vector3 value; INTERNAL_get_rawVector(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_rawVector(out Vector3 value);
        public static extern double timestamp { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
