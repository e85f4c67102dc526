// Pixel calls of MoxelEngine.Texture2D and the matrix calls of MoxelEngine.GL on textures the tests
// make natively.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class Texture2DPixelProbe
    {
        static string Show(Color c)
        {
            return c.r.ToString("0.###") + "," + c.g.ToString("0.###") + "," + c.b.ToString("0.###") + "," +
                   c.a.ToString("0.###");
        }

        // A 2 x 2 block written, read back whole and as one pixel, and halfway between two pixels.
        public static string RoundTrip(Texture2D texture)
        {
            return BindingProbeSupport.Run(() => {
                Color[] block = { new Color(1f, 0f, 0f, 1f), new Color(0f, 1f, 0f, 1f), new Color(0f, 0f, 1f, 1f),
                                  new Color(1f, 1f, 1f, 0f) };
                texture.SetPixels(1, 1, 2, 2, block);
                texture.SetPixel(0, 0, new Color(0.2f, 0.4f, 0.6f, 0.8f));
                Color[] back = texture.GetPixels(1, 1, 2, 2);
                return back.Length + " " + Show(back[1]) + " " + Show(back[3]) + " " + Show(texture.GetPixel(0, 0)) +
                       " " + Show(texture.GetPixelBilinear(1.5f / 4, 1f / 4));
            });
        }

        // Rectangles that the texture refuses, and a null array.
        public static string Refusals(Texture2D texture)
        {
            return BindingProbeSupport.Run(() => texture.GetPixels(3, 0, 2, 1).Length + " " +
                                                 texture.GetPixels(0, 0, 0, 1).Length + " " +
                                                 texture.GetPixels(0, 0, 100000, 100000).Length) +
                   "|" + BindingProbeSupport.Run(() => {
                       texture.SetPixels(0, 0, 1, 1, null);
                       return "set";
                   });
        }

        // Sixteen pushes, one refused, then sixteen pops, one refused.
        public static string MatrixStack()
        {
            return BindingProbeSupport.Run(() => {
                for (int i = 0; i < 16; ++i)
                    GL.PushMatrix();
                for (int i = 0; i < 16; ++i)
                    GL.PopMatrix();
                return "done";
            });
        }
    }
}
