// A rotation as the engine passes it (x, y, z, w), with the rotation arithmetic scripts use. The
// product a * b rotates by b first, then by a.
using System;
using System.Globalization;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public struct Quaternion
    {
        public const float kEpsilon = 1e-6f;

        public float x;
        public float y;
        public float z;
        public float w;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    case 3: return w;
                    default: throw new IndexOutOfRangeException("Invalid Quaternion index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    case 3: w = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Quaternion index!");
                }
            }
        }

        public void Set(float newX, float newY, float newZ, float newW)
        {
            x = newX;
            y = newY;
            z = newZ;
            w = newW;
        }

        public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

        public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(
                lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
        }

        // The point rotated by the (unit) quaternion.
        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            float x2 = rotation.x * 2f;
            float y2 = rotation.y * 2f;
            float z2 = rotation.z * 2f;
            float xx = rotation.x * x2;
            float yy = rotation.y * y2;
            float zz = rotation.z * z2;
            float xy = rotation.x * y2;
            float xz = rotation.x * z2;
            float yz = rotation.y * z2;
            float wx = rotation.w * x2;
            float wy = rotation.w * y2;
            float wz = rotation.w * z2;
            return new Vector3(
                (1f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
                (xy + wz) * point.x + (1f - (xx + zz)) * point.y + (yz - wx) * point.z,
                (xz - wy) * point.x + (yz + wx) * point.y + (1f - (xx + yy)) * point.z);
        }

        // Equal when the two rotations are the same, whatever the sign of the quaternions.
        public static bool operator ==(Quaternion lhs, Quaternion rhs)
        {
            return Dot(lhs, rhs) > 1f - kEpsilon;
        }

        public static bool operator !=(Quaternion lhs, Quaternion rhs)
        {
            return !(lhs == rhs);
        }

        public static float Dot(Quaternion a, Quaternion b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        }

        // The angle in degrees between two rotations.
        public static float Angle(Quaternion a, Quaternion b)
        {
            float dot = Dot(a, b);
            return (float)Math.Acos(Math.Min(Math.Abs(dot), 1f)) * 2f * Mathf.Rad2Deg;
        }

        public static Quaternion Normalize(Quaternion q)
        {
            float length = (float)Math.Sqrt(Dot(q, q));
            if (length < Mathf.Epsilon)
                return identity;
            return new Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
        }

        public Quaternion normalized { get { return Normalize(this); } }

        // Rotation about z, then x, then y, in degrees.
        public static Quaternion Euler(float x, float y, float z)
        {
            return Euler(new Vector3(x, y, z));
        }

        public static Quaternion Euler(Vector3 euler)
        {
            Vector3 radians = euler * Mathf.Deg2Rad;
            Quaternion value;
            INTERNAL_CALL_Internal_FromEulerRad(ref radians, out value);
            return value;
        }

        // The rotation as Euler angles in degrees, each in 0..360.
        public Vector3 eulerAngles
        {
            get
            {
                Quaternion self = this;
                Vector3 radians;
                INTERNAL_CALL_Internal_ToEulerRad(ref self, out radians);
                return new Vector3(WrapDegrees(radians.x * Mathf.Rad2Deg), WrapDegrees(radians.y * Mathf.Rad2Deg),
                    WrapDegrees(radians.z * Mathf.Rad2Deg));
            }
            set { this = Euler(value); }
        }

        static float WrapDegrees(float angle)
        {
            if (angle > 360f)
                angle -= 360f;
            else if (angle < 0f)
                angle += 360f;
            return angle;
        }

        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            Quaternion value;
            INTERNAL_CALL_AngleAxis(angle, ref axis, out value);
            return value;
        }

        // The angle in radians.
        [Obsolete("Use Quaternion.AngleAxis instead. This function was deprecated because it uses radians instead of degrees.")]
        public static Quaternion AxisAngle(Vector3 axis, float angle)
        {
            Quaternion value;
            INTERNAL_CALL_AxisAngle(ref axis, angle, out value);
            return value;
        }

        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            Quaternion self = this;
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref self, out axis, out angle);
            angle *= Mathf.Rad2Deg;
        }

        // The rotation whose z axis is forward and whose y axis lies in the plane of forward and up.
        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards)
        {
            Quaternion value;
            INTERNAL_CALL_LookRotation(ref forward, ref upwards, out value);
            return value;
        }

        public static Quaternion LookRotation(Vector3 forward)
        {
            return LookRotation(forward, Vector3.up);
        }

        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            Quaternion value;
            INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection, out value);
            return value;
        }

        public void SetFromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            this = FromToRotation(fromDirection, toDirection);
        }

        public void SetLookRotation(Vector3 view, Vector3 up)
        {
            this = LookRotation(view, up);
        }

        // t clamped to 0..1.
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t)
        {
            Quaternion value;
            INTERNAL_CALL_Slerp(ref a, ref b, t, out value);
            return value;
        }

        public static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t)
        {
            Quaternion value;
            INTERNAL_CALL_SlerpUnclamped(ref a, ref b, t, out value);
            return value;
        }

        // The normalised blend along the shorter arc; t clamped to 0..1.
        public static Quaternion Lerp(Quaternion a, Quaternion b, float t)
        {
            Quaternion value;
            INTERNAL_CALL_Lerp(ref a, ref b, t, out value);
            return value;
        }

        public static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t)
        {
            Quaternion value;
            INTERNAL_CALL_LerpUnclamped(ref a, ref b, t, out value);
            return value;
        }

        // Turns from towards to by at most maxDegreesDelta.
        public static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
        {
            float angle = Angle(from, to);
            if (angle == 0f)
                return to;
            return SlerpUnclamped(from, to, Math.Min(1f, maxDegreesDelta / angle));
        }

        // The conjugate: the inverse of a unit quaternion.
        public static Quaternion Inverse(Quaternion rotation)
        {
            Quaternion value;
            INTERNAL_CALL_Inverse(ref rotation, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Inverse(ref Quaternion rotation, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Slerp(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SlerpUnclamped(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Lerp(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_LerpUnclamped(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation, out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_ToAxisAngleRad(ref Quaternion q, out Vector3 axis, out float angle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AxisAngle(ref Vector3 axis, float angle, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_FromToRotation(ref Vector3 fromDirection, ref Vector3 toDirection, out Quaternion value);

        public override bool Equals(object other)
        {
            if (!(other is Quaternion))
                return false;
            Quaternion q = (Quaternion)other;
            return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
        }

        public override int GetHashCode()
        {
            return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2) ^ (w.GetHashCode() >> 1);
        }

        public override string ToString()
        {
            return String.Format(CultureInfo.InvariantCulture, "({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
        }
    }
}
