// Calls of MoxelEngine.ImageConversion on textures the tests make natively.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class ImageConversionProbe
    {
        static bool Same(byte[] a, byte[] b)
        {
            if (a == null || b == null || a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }

        // JPEG qualities outside 0..100 encode as their nearest bound.
        public static string QualityIsClamped(Texture2D texture)
        {
            byte[] low = texture.EncodeToJPG(-5);
            byte[] high = texture.EncodeToJPG(250);
            return Same(low, texture.EncodeToJPG(0)) + " " + Same(high, texture.EncodeToJPG(100)) + " " +
                   Same(low, high) + " " + Same(texture.EncodeToJPG(), texture.EncodeToJPG(75));
        }

        public static string PNGBytes(Texture2D texture)
        {
            return BindingProbeSupport.Run(() => {
                byte[] png = texture.EncodeToPNG();
                return png == null ? "null" : png.Length + " " + png[1] + png[2] + png[3];
            });
        }

        public static string EXRBytes(Texture2D texture)
        {
            return BindingProbeSupport.Run(() => {
                byte[] exr = texture.EncodeToEXR(Texture2D.EXRFlags.CompressZIP);
                return exr == null ? "null" : exr[0] + " " + exr[1];
            });
        }

        public static string NullTexture()
        {
            return BindingProbeSupport.Run(() => ImageConversion.EncodeToPNG(null) == null ? "null" : "bytes") + "|" +
                   BindingProbeSupport.Run(() => ImageConversion.LoadImage(null, new byte[1]).ToString());
        }

        // The PNG of source loaded into target; then what the target reports for no bytes at all.
        public static string LoadImage(Texture2D source, Texture2D target)
        {
            return BindingProbeSupport.Run(() => target.LoadImage(source.EncodeToPNG()) + " " + target.LoadImage(null) + " " +
                                 target.LoadImage(new byte[] { 0x89, 0x50 }, true));
        }
    }
}
