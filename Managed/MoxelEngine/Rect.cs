// A rectangle (position and size) and an axis-aligned box (centre and extents) as the engine
// passes them.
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
    }

    public struct Bounds
    {
        public Vector3 m_Center;
        public Vector3 m_Extents;

        public Bounds(Vector3 center, Vector3 extents)
        {
            m_Center = center;
            m_Extents = extents;
        }
    }
}
