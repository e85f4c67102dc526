// The managed side of two-dimensional textures.
namespace MoxelEngine
{
    public class Texture2D : Texture
    {
    }
}
