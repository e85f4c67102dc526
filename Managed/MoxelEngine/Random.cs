// The random numbers of scripts: one generator shared by every script, seeded from the clock at
// start-up. Reseeding it, or restoring a saved state, repeats the numbers drawn after it.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class Random
    {
        // The generator's four words, to save and restore as a whole.
        [Serializable]
        public struct State
        {
#pragma warning disable 169, 414
            [SerializeField] int s0;
            [SerializeField] int s1;
            [SerializeField] int s2;
            [SerializeField] int s3;
#pragma warning restore 169, 414
        }

        // The generator's first word: the seed given, until the next number is drawn.
        public static extern int seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void InitState(int seed);

        public static State state
        {
            get { State value; INTERNAL_get_state(out value); return value; }
            set { INTERNAL_set_state(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_state(out State value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_set_state(ref State value);

        // Between min and max, both included, in either order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // From min (included) towards max (excluded); min when the two are equal.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RandomRangeInt(int min, int max);

        // In [0, 1], both ends included.
        public static extern float value
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Vector3 insideUnitSphere
        {
            get { Vector3 value; INTERNAL_get_insideUnitSphere(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_insideUnitSphere(out Vector3 value);

        public static Vector2 insideUnitCircle
        {
            get { Vector2 value; GetRandomUnitCircle(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetRandomUnitCircle(out Vector2 output);

        public static Vector3 onUnitSphere
        {
            get { Vector3 value; INTERNAL_get_onUnitSphere(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_onUnitSphere(out Vector3 value);

        // A unit quaternion with w at least 0 (not uniformly distributed over the rotations).
        public static Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_rotation(out Quaternion value);

        // Uniformly distributed over the rotations, w at least 0.
        public static Quaternion rotationUniform
        {
            get { Quaternion value; INTERNAL_get_rotationUniform(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_rotationUniform(out Quaternion value);
    }
}
