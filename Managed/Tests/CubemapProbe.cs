// Calls of MoxelEngine.Cubemap from C#.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class CubemapProbe
    {
        // Writes face -Y, reads it back by pixel and by level, smooths and applies.
        public static string RoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                var cube = new Cubemap(4, TextureFormat.RGBA32, true);
                var colors = new Color[16];
                for (int i = 0; i < 16; ++i)
                    colors[i] = new Color(i / 15.0f, 0.5f, 0.0f, 1.0f);
                cube.SetPixels(colors, CubemapFace.NegativeY);
                cube.SetPixel(CubemapFace.PositiveZ, 1, 2, new Color(0.0f, 0.0f, 1.0f, 1.0f));
                Color single = cube.GetPixel(CubemapFace.NegativeY, 3, 0);
                Color[] level = cube.GetPixels(CubemapFace.NegativeY);
                Color[] small = cube.GetPixels(CubemapFace.PositiveZ, 1);
                cube.SmoothEdges();
                cube.Apply();
                return cube.mipmapCount + " " + cube.format + " " + single.r.ToString("0.00") + " " + level.Length +
                       " " + level[15].r.ToString("0.00") + " " + small.Length + " " +
                       cube.GetPixel(CubemapFace.PositiveZ, 1, 2).b.ToString("0.00");
            });
        }

        public static string NotSquareFormat()
        {
            return BindingProbeSupport.Run(() => new Cubemap(0, (TextureFormat)1000, false).mipmapCount.ToString());
        }

        public static string NoLongerReadable()
        {
            var cube = new Cubemap(2, TextureFormat.RGBA32, false);
            cube.Apply(false, true);
            return BindingProbeSupport.Run(() => cube.GetPixels(CubemapFace.PositiveX).Length.ToString());
        }
    }
}
