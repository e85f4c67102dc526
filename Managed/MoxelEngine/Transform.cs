// The managed side of transforms and of the rectangle transforms of UI layouts. A rectangle
// transform whose properties another component drives asks it to apply them again through the
// event the engine raises.
using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    // Where a game object stands: its pose relative to its parent (or the world for a root), and
    // its place among its parent's children. Enumerating a transform gives its children in
    // sibling order.
    public class Transform : Component, IEnumerable
    {
        protected Transform() {}

        // The rotation order of eulerAngles: z, then x, then y.
        const int kDefaultRotationOrder = 4;
        const float kDegreesToRadians = 0.017453292f;

        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            set { INTERNAL_set_localPosition(ref value); }
        }

        // In degrees.
        public Vector3 localEulerAngles
        {
            get { Vector3 value; INTERNAL_CALL_GetLocalEulerAngles(kDefaultRotationOrder, out value); return value; }
            set { INTERNAL_CALL_SetLocalEulerAngles(ref value, kDefaultRotationOrder); }
        }

        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            set { INTERNAL_set_localRotation(ref value); }
        }

        public Vector3 localScale
        {
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            set { INTERNAL_set_localScale(ref value); }
        }

        // The world scale along the transform's own axes; lossy under skewing parents.
        public Vector3 lossyScale
        {
            get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        public void SetPositionAndRotation(Vector3 position, Quaternion rotation)
        {
            INTERNAL_CALL_SetPositionAndRotation(ref position, ref rotation);
        }

        // Turns the transform about the world axis through its own position; angle in degrees.
        public void Rotate(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundInternal(ref axis, angle * kDegreesToRadians);
        }

        // Turns the local rotation about an axis of the parent's space; angle in degrees.
        public void RotateAroundLocal(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundLocal(ref axis, angle * kDegreesToRadians);
        }

        // Turns the transform so that its forward axis points at worldPosition, its up axis
        // towards worldUp.
        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            INTERNAL_CALL_LookAt(ref worldPosition, ref worldUp);
        }

        public void LookAt(Vector3 worldPosition)
        {
            LookAt(worldPosition, new Vector3(0, 1, 0));
        }

        public void LookAt(Transform target)
        {
            if (target != null)
                LookAt(target.position, new Vector3(0, 1, 0));
        }

        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 value; INTERNAL_CALL_TransformDirection(ref direction, out value); return value;
        }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 value; INTERNAL_CALL_InverseTransformDirection(ref direction, out value); return value;
        }

        public Vector3 TransformVector(Vector3 vector)
        {
            Vector3 value; INTERNAL_CALL_TransformVector(ref vector, out value); return value;
        }

        public Vector3 InverseTransformVector(Vector3 vector)
        {
            Vector3 value; INTERNAL_CALL_InverseTransformVector(ref vector, out value); return value;
        }

        public Vector3 TransformPoint(Vector3 point)
        {
            Vector3 value; INTERNAL_CALL_TransformPoint(ref point, out value); return value;
        }

        public Vector3 InverseTransformPoint(Vector3 point)
        {
            Vector3 value; INTERNAL_CALL_InverseTransformPoint(ref point, out value); return value;
        }

        // Set by every change of the pose (or of an ancestor's); cleared only by scripts.
        public extern bool hasChanged
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Setting the parent keeps the world pose.
        public Transform parent
        {
            get { return parentInternal; }
            set { parentInternal = value; }
        }

        internal extern Transform parentInternal
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public void SetParent(Transform parent)
        {
            SetParent(parent, true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParent(Transform parent, bool worldPositionStays);

        public extern Transform root
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int childCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetChildCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DetachChildren();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAsFirstSibling();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAsLastSibling();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetSiblingIndex(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetSiblingIndex();

        // Child names separated by "/", ".." for the parent; inactive children are found too.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform Find(string name);

        // True for the parent itself as well as for its descendants.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsChildOf(Transform parent);

        public extern int hierarchyCapacity
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int hierarchyCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public IEnumerator GetEnumerator()
        {
            return new ChildEnumerator(this);
        }

        // Reads the children as it goes, so children added or removed meanwhile are seen.
        sealed class ChildEnumerator : IEnumerator
        {
            readonly Transform m_Outer;
            int m_Index = -1;

            internal ChildEnumerator(Transform outer)
            {
                m_Outer = outer;
            }

            public object Current
            {
                get { return m_Outer.GetChild(m_Index); }
            }

            public bool MoveNext()
            {
                return ++m_Index < m_Outer.childCount;
            }

            public void Reset()
            {
                m_Index = -1;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_position(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_CALL_GetLocalEulerAngles(int order, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_CALL_SetLocalEulerAngles(ref Vector3 degrees, int order);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_rotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localRotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localScale(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_lossyScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_SetPositionAndRotation(ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_RotateAroundInternal(ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_CALL_RotateAround(ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_RotateAroundLocal(ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_LookAt(ref Vector3 worldPosition, ref Vector3 worldUp);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_TransformDirection(ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_InverseTransformDirection(ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_TransformVector(ref Vector3 vector, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_InverseTransformVector(ref Vector3 vector, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_TransformPoint(ref Vector3 point, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_InverseTransformPoint(ref Vector3 point, out Vector3 value);
    }

    public sealed class RectTransform : Transform
    {
        public delegate void ReapplyDrivenProperties(RectTransform driven);

        public static event ReapplyDrivenProperties reapplyDrivenProperties;

        static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }
}
