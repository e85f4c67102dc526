// Calls of MoxelEngine.ComputeBuffer on the device the tests make: data set and read back in whole
// elements, refused arguments, and calls after Release.
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class ComputeBufferProbe
    {
        static string Try(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        static string Join(int[] values)
        {
            return string.Join(",", Array.ConvertAll(values, v => v.ToString()));
        }

        public static string RoundTrip()
        {
            ComputeBuffer buffer = new ComputeBuffer(8, 4);
            buffer.SetData(new int[] {0, 1, 2, 3, 4, 5, 6, 7});
            // Managed elements 1..3 into buffer elements 5..7.
            buffer.SetData(new int[] {0, 50, 60, 70}, 1, 5, 3);
            int[] all = new int[8];
            buffer.GetData(all);
            int[] part = new int[4];
            buffer.GetData(part, 2, 1, 2);
            string text = buffer.count + "x" + buffer.stride + " [" + Join(all) + "] [" + Join(part) + "]";
            buffer.Release();
            return text;
        }

        public static string Vectors()
        {
            using (ComputeBuffer buffer = new ComputeBuffer(2, 16))
            {
                buffer.SetData(new Vector4[] {new Vector4(1, 2, 3, 4), new Vector4(5, 6, 7, 8)});
                float[] floats = new float[8];
                buffer.GetData(floats, 0, 0, 8);
                return string.Join(",", Array.ConvertAll(floats, v => v.ToString()));
            }
        }

        public static string RefusedArguments()
        {
            int[] four = new int[4];
            ComputeBuffer buffer = new ComputeBuffer(4, 4);
            string text = string.Join(";", new string[] {
                Try(() => new ComputeBuffer(0, 4)),
                Try(() => new ComputeBuffer(4, -4)),
                Try(() => buffer.SetData(four, 2, 0, 3)),
                Try(() => buffer.GetData(four, 0, 0, 5)),
                Try(() => buffer.SetData(four, -1, 0, 1)),
                Try(() => buffer.SetData(null)),
                Try(() => buffer.SetData(four, 0, 3, 4)),
            });
            buffer.Release();
            return text;
        }

        public static string AfterRelease()
        {
            ComputeBuffer buffer = new ComputeBuffer(4, 4, ComputeBufferType.Counter);
            buffer.Release();
            return string.Join(";", new string[] {
                Try(() => { int n = buffer.count; }),
                Try(() => buffer.SetData(new int[4])),
                Try(() => buffer.SetCounterValue(3)),
                Try(() => buffer.GetNativeBufferPtr()),
                Try(() => buffer.Release()),
                Try(() => ComputeBuffer.CopyCount(buffer, null, 0)),
            });
        }
    }
}
