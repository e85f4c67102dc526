// The matrix loads of MoxelEngine.GL on the tests' device.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class GLProbe
    {
        // A projection loaded, then the other loads and a state invalidation between a push and its
        // pop, which gives the loaded projection back.
        public static string Loads()
        {
            return BindingProbeSupport.Run(() => {
                Matrix4x4 m = Matrix4x4.identity;
                m.m00 = 2f;
                m.m11 = 3f;
                m.m23 = -1f;
                GL.LoadProjectionMatrix(m);
                GL.PushMatrix();
                GL.LoadOrtho();
                GL.LoadPixelMatrix();
                GL.LoadPixelMatrix(0f, 640f, 0f, 480f);
                GL.LoadIdentity();
                GL.InvalidateState();
                GL.PopMatrix();
                return "done";
            });
        }

        // The pixel matrix of given edges, left on the device.
        public static string PixelMatrix()
        {
            return BindingProbeSupport.Run(() => {
                GL.LoadPixelMatrix(10f, 330f, -20f, 220f);
                return "done";
            });
        }
    }
}
