// Copies between textures on the graphics device; readable textures keep their CPU pixels in step.
// Conversions draw the source into a texture of another format on the device (CPU pixels unchanged).
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public static class Graphics
    {
        public static void CopyTexture(Texture src, Texture dst)
        {
            CopyTexture_Full(src, dst);
        }

        public static void CopyTexture(Texture src, int srcElement, Texture dst, int dstElement)
        {
            CopyTexture_Slice_AllMips(src, srcElement, dst, dstElement);
        }

        public static void CopyTexture(Texture src, int srcElement, int srcMip, Texture dst, int dstElement, int dstMip)
        {
            CopyTexture_Slice(src, srcElement, srcMip, dst, dstElement, dstMip);
        }

        public static void CopyTexture(Texture src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth,
                                       int srcHeight, Texture dst, int dstElement, int dstMip, int dstX, int dstY)
        {
            CopyTexture_Region(src, srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst, dstElement, dstMip,
                               dstX, dstY);
        }

        public static bool ConvertTexture(Texture src, Texture dst)
        {
            return ConvertTexture_Full(src, dst);
        }

        public static bool ConvertTexture(Texture src, int srcElement, Texture dst, int dstElement)
        {
            return ConvertTexture_Slice(src, srcElement, dst, dstElement);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ConvertTexture_Full(Texture src, Texture dst);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ConvertTexture_Slice(Texture src, int srcElement, Texture dst, int dstElement);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Full(Texture src, Texture dst);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Slice_AllMips(Texture src, int srcElement, Texture dst, int dstElement);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Slice(Texture src, int srcElement, int srcMip, Texture dst, int dstElement,
                                             int dstMip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Region(Texture src, int srcElement, int srcMip, int srcX, int srcY,
                                              int srcWidth, int srcHeight, Texture dst, int dstElement, int dstMip,
                                              int dstX, int dstY);
    }
}
