// Calls of MoxelEngine.CubemapArray from C#.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class CubemapArrayProbe
    {
        // Writes level 1 of face 3 of cube map 1, reads it back as 32-bit and float colours.
        public static string RoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                var cubes = new CubemapArray(4, 2, TextureFormat.RGBA32, true);
                var colors = new Color32[4];
                for (int i = 0; i < 4; ++i)
                    colors[i] = new Color32((byte)(10 * i), 20, 30, 255);
                cubes.SetPixels32(colors, 3, 1, 1);
                Color32[] back = cubes.GetPixels32(3, 1, 1);
                Color[] floats = cubes.GetPixels(3, 1, 1);
                Color[] other = cubes.GetPixels(2, 1);
                return cubes.cubemapCount + " " + cubes.format + " " + back.Length + " " + back[3].r + " " +
                       floats[1].r.ToString("0.000") + " " + other.Length + " " + other[0].r;
            });
        }

        public static string BadParameters()
        {
            return BindingProbeSupport.Run(() => new CubemapArray(0, 2, TextureFormat.RGBA32, false).cubemapCount.ToString());
        }

        // After Apply with makeNoLongerReadable the pixels are refused.
        public static string NoLongerReadable()
        {
            var cubes = new CubemapArray(2, 1, TextureFormat.RGBA32, false);
            cubes.Apply(false, true);
            return BindingProbeSupport.Run(() => cubes.GetPixels32(0, 0).Length.ToString());
        }
    }
}
