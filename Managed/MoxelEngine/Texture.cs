// The managed side of textures and of render targets.
namespace MoxelEngine
{
    public class Texture : Object
    {
    }

    public class RenderTexture : Texture
    {
    }
}
