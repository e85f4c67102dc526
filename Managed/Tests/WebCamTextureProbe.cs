// Calls of MoxelEngine.WebCamTexture from C#; the texture lives between calls so the test can
// deliver frames to its camera in between.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class WebCamTextureProbe
    {
        static WebCamTexture s_Texture;

        public static string Devices()
        {
            string text = "";
            foreach (WebCamDevice device in WebCamTexture.devices)
                text += device.name + "|" + device.isFrontFacing + ";";
            return text;
        }

        // A texture for the first camera, asked for a size and rate, then played.
        public static string Start()
        {
            return BindingProbeSupport.Run(() => {
                s_Texture = new WebCamTexture(4, 2, 30);
                s_Texture.requestedFPS = 25.5f;
                string before = s_Texture.deviceName + " " + s_Texture.isPlaying + " " + s_Texture.GetPixels32().Length;
                s_Texture.Play();
                return before + " " + s_Texture.isPlaying + " " + s_Texture.requestedWidth + "x" +
                       s_Texture.requestedHeight + " " + s_Texture.requestedFPS.ToString("0.0");
            });
        }

        // The newest frame: the flag, the first pixel, the top-right pixel as float and 32-bit
        // colours, and a block.
        public static string Read()
        {
            return BindingProbeSupport.Run(() => {
                Color32[] all = s_Texture.GetPixels32();
                Color corner = s_Texture.GetPixel(3, 1);
                Color[] block = s_Texture.GetPixels(2, 0, 2, 2);
                return s_Texture.didUpdateThisFrame + " " + all.Length + " " + all[0].r + "," + all[0].a + " " +
                       all[7].g + " " + corner.g.ToString("0.000") + " " + block.Length + " " +
                       block[3].g.ToString("0.000");
            });
        }

        public static string ReadOutside()
        {
            return BindingProbeSupport.Run(() => s_Texture.GetPixels(3, 0, 2, 1).Length.ToString());
        }

        public static string Stop()
        {
            return BindingProbeSupport.Run(() => {
                s_Texture.Pause();
                bool paused = s_Texture.isPlaying;
                s_Texture.Stop();
                string after = paused + " " + s_Texture.isPlaying + " " + s_Texture.GetPixels32().Length + " " +
                               s_Texture.GetPixel(0, 0).a;
                Object.DestroyImmediate(s_Texture);
                s_Texture = null;
                return after;
            });
        }
    }
}
