// The gyroscope as scripts reach it; a desktop has none, so it reads as a device at rest.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class Gyroscope
    {
        readonly int m_GyroIndex;

        internal Gyroscope(int index)
        {
            m_GyroIndex = index;
        }

        public Vector3 rotationRate { get { Vector3 value; INTERNAL_CALL_rotationRate_Internal(m_GyroIndex, out value); return value; } }
        public Vector3 rotationRateUnbiased { get { Vector3 value; INTERNAL_CALL_rotationRateUnbiased_Internal(m_GyroIndex, out value); return value; } }
        public Vector3 gravity { get { Vector3 value; INTERNAL_CALL_gravity_Internal(m_GyroIndex, out value); return value; } }
        public Vector3 userAcceleration { get { Vector3 value; INTERNAL_CALL_userAcceleration_Internal(m_GyroIndex, out value); return value; } }
        public Quaternion attitude { get { Quaternion value; INTERNAL_CALL_attitude_Internal(m_GyroIndex, out value); return value; } }
        public bool enabled
        {
            get { return getEnabled_Internal(m_GyroIndex); }
            set { setEnabled_Internal(m_GyroIndex, value); }
        }
        public float updateInterval
        {
            get { return getUpdateInterval_Internal(m_GyroIndex); }
            set { setUpdateInterval_Internal(m_GyroIndex, value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_rotationRate_Internal(int index, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_rotationRateUnbiased_Internal(int index, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_gravity_Internal(int index, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_userAcceleration_Internal(int index, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_attitude_Internal(int index, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool getEnabled_Internal(int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void setEnabled_Internal(int index, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float getUpdateInterval_Internal(int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void setUpdateInterval_Internal(int index, float interval);
    }
}
