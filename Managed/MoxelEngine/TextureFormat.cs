// Pixel formats of textures, by the numbers the engine stores.
namespace MoxelEngine
{
    public enum TextureFormat
    {
        Alpha8 = 1,
        ARGB4444 = 2,
        RGB24 = 3,
        RGBA32 = 4,
        ARGB32 = 5,
        RGB565 = 7,
        DXT1 = 10,
        DXT5 = 12,
        RGBA4444 = 13,
        RGBAHalf = 17,
        RGBAFloat = 20,
    }
}
