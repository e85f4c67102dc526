// A rotation as the engine passes it (x, y, z, w).
namespace MoxelEngine
{
    public struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;
    }
}
