// A rectangle (position and size), an axis-aligned box (centre and extents) and a ray (origin and
// direction) as the engine passes them.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public struct Rect
    {
        public float m_XMin;
        public float m_YMin;
        public float m_Width;
        public float m_Height;

        public Rect(float x, float y, float width, float height)
        {
            m_XMin = x;
            m_YMin = y;
            m_Width = width;
            m_Height = height;
        }

        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }
        public float xMin { get { return m_XMin; } }
        public float yMin { get { return m_YMin; } }
        public float xMax { get { return m_XMin + m_Width; } }
        public float yMax { get { return m_YMin + m_Height; } }

        // Left and bottom edges included, right and top edges excluded.
        public bool Contains(Vector2 point)
        {
            return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax;
        }
    }

    public struct Bounds
    {
        public Vector3 m_Center;
        public Vector3 m_Extents;

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        // Half the size on each axis.
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
        public Vector3 size { get { return m_Extents * 2f; } set { m_Extents = value * 0.5f; } }
        public Vector3 min { get { return m_Center - m_Extents; } }
        public Vector3 max { get { return m_Center + m_Extents; } }

        // The faces count as inside.
        public bool Contains(Vector3 point)
        {
            return INTERNAL_CALL_Internal_Contains(ref this, ref point);
        }

        public float SqrDistance(Vector3 point)
        {
            return INTERNAL_CALL_Internal_SqrDistance(ref this, ref point);
        }

        public bool IntersectRay(Ray ray)
        {
            float distance;
            return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref this, out distance);
        }

        // The distance along the ray to the box; negative when the ray starts inside it.
        public bool IntersectRay(Ray ray, out float distance)
        {
            distance = 0f;
            return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref this, out distance);
        }

        public Vector3 ClosestPoint(Vector3 point)
        {
            Vector3 value;
            INTERNAL_CALL_Internal_GetClosestPoint(ref this, ref point, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_Contains(ref Bounds bounds, ref Vector3 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float INTERNAL_CALL_Internal_SqrDistance(ref Bounds bounds, ref Vector3 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_GetClosestPoint(ref Bounds bounds, ref Vector3 point, out Vector3 value);
    }

    public struct Ray
    {
        Vector3 m_Origin;
        Vector3 m_Direction;

        // The direction is normalised.
        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value.normalized; } }

        public Vector3 GetPoint(float distance)
        {
            return m_Origin + m_Direction * distance;
        }
    }
}
