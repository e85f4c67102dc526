// Screenshots: the request is recorded and the frame is written as a PNG file once it has been
// rendered; superSize (up to 16) multiplies both sides.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public static class ScreenCapture
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename, int superSize);

        public static void CaptureScreenshot(string filename)
        {
            CaptureScreenshot(filename, 0);
        }
    }
}
