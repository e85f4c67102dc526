// Textures to and from image files: PNG, JPEG and EXR bytes of a readable texture's pixels, and a
// texture filled from PNG or JPEG bytes.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public static class ImageConversion
    {
        // Null when the texture's format cannot be encoded (the reason is logged).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] EncodeToPNG(this Texture2D tex);

        // Quality 0..100; values outside are clamped.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] EncodeToJPG(this Texture2D tex, int quality);

        public static byte[] EncodeToJPG(this Texture2D tex)
        {
            return tex.EncodeToJPG(75);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] EncodeToEXR(this Texture2D tex, Texture2D.EXRFlags flags);

        public static byte[] EncodeToEXR(this Texture2D tex)
        {
            return EncodeToEXR(tex, Texture2D.EXRFlags.None);
        }

        // False, leaving a placeholder image in the texture, when the bytes cannot be decoded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool LoadImage(this Texture2D tex, byte[] data, bool markNonReadable);

        public static bool LoadImage(this Texture2D tex, byte[] data)
        {
            return LoadImage(tex, data, false);
        }
    }
}
