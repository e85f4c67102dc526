// Calls of MoxelEngine.Texture2DArray and MoxelEngine.Texture3D from C#.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class LayeredTextureProbe
    {
        // Writes level 1 of element 2 of an array, reads it back as 32-bit and float colours; an
        // element outside the array still gives an array of the level's size.
        public static string ArrayRoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                var array = new Texture2DArray(4, 2, 3, TextureFormat.RGBA32, true);
                var colors = new Color32[2];
                colors[0] = new Color32(10, 20, 30, 255);
                colors[1] = new Color32(40, 50, 60, 255);
                array.SetPixels32(colors, 2, 1);
                Color32[] back = array.GetPixels32(2, 1);
                Color[] floats = array.GetPixels(2, 1);
                Color[] outside = array.GetPixels(3);
                return array.depth + " " + array.format + " " + back.Length + " " + back[1].g + " " +
                       floats[0].r.ToString("0.000") + " " + outside.Length;
            });
        }

        // Writes level 1 of a 4 x 4 x 4 volume (8 colours) and reads it back.
        public static string VolumeRoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                var volume = new Texture3D(4, 4, 4, TextureFormat.RGBA32, true);
                var colors = new Color32[8];
                for (int i = 0; i < 8; ++i)
                    colors[i] = new Color32((byte)(i * 10), 0, 0, 255);
                volume.SetPixels32(colors, 1);
                Color32[] back = volume.GetPixels32(1);
                Color[] whole = volume.GetPixels();
                return volume.depth + " " + volume.format + " " + back.Length + " " + back[7].r + " " + whole.Length;
            });
        }

        public static string BadArray()
        {
            return BindingProbeSupport.Run(() => new Texture2DArray(16, 16, 0, TextureFormat.RGBA32, false).depth.ToString());
        }

        public static string BadVolume()
        {
            return BindingProbeSupport.Run(() => new Texture3D(4096, 1, 1, TextureFormat.RGBA32, false).depth.ToString());
        }

        // After Apply with makeNoLongerReadable the pixels are refused.
        public static string NoLongerReadable()
        {
            var array = new Texture2DArray(2, 2, 1, TextureFormat.RGBA32, false);
            array.Apply(false, true);
            var volume = new Texture3D(2, 2, 2, TextureFormat.RGBA32, false);
            volume.Apply(false, true);
            return BindingProbeSupport.Run(() => array.GetPixels32(0).Length.ToString()) + "/" +
                   BindingProbeSupport.Run(() => volume.GetPixels32().Length.ToString());
        }
    }
}
