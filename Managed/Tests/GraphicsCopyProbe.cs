// Calls of MoxelEngine.Graphics.CopyTexture, Graphics.ConvertTexture and ScreenCapture.CaptureScreenshot on textures the
// tests make natively.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class GraphicsCopyProbe
    {
        public static string CopyEveryWay(Texture2D a, Texture2D b)
        {
            return BindingProbeSupport.Run(() => {
                Graphics.CopyTexture(a, b);
                Graphics.CopyTexture(a, 0, b, 0);
                Graphics.CopyTexture(a, 0, 0, b, 0, 0);
                Graphics.CopyTexture(a, 0, 0, 1, 1, 2, 1, b, 0, 0, 0, 0);
                Graphics.CopyTexture(null, b);
                return "done";
            });
        }

        // The results of a whole conversion into b and of an element conversion into nothing.
        public static string ConvertBothWays(Texture2D a, Texture2D b)
        {
            return BindingProbeSupport.Run(() => Graphics.ConvertTexture(a, b) + " " +
                                                 Graphics.ConvertTexture(a, 0, null, 0));
        }

        public static string Screenshot(string path)
        {
            return BindingProbeSupport.Run(() => {
                ScreenCapture.CaptureScreenshot(path, 40);
                ScreenCapture.CaptureScreenshot(path);
                return "done";
            });
        }
    }
}
