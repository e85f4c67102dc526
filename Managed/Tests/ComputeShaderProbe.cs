// Calls of MoxelEngine.ComputeShader on a shader the tests load: a kernel found, given values and a
// buffer, dispatched directly and indirectly and read back; and the calls that raise.
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class ComputeShaderProbe
    {
        static string Join(uint[] values)
        {
            return string.Join(",", Array.ConvertAll(values, v => v.ToString()));
        }

        public static string Dispatches(ComputeShader shader)
        {
            int kernel = shader.FindKernel("CSMain");
            uint x, y, z;
            shader.GetKernelThreadGroupSizes(kernel, out x, out y, out z);
            ComputeBuffer values = new ComputeBuffer(16, 4);
            values.SetData(new uint[16]);
            shader.SetBuffer(kernel, "Values", values);
            shader.SetInt("g_Multiplier", 2);
            shader.SetInts("g_Offset", 5);
            shader.SetInt("u_Add", 1);
            shader.Dispatch(kernel, 2, 1, 1);
            uint[] direct = new uint[16];
            values.GetData(direct);

            values.SetData(new uint[16]);
            ComputeBuffer arguments = new ComputeBuffer(3, 4, ComputeBufferType.IndirectArguments);
            arguments.SetData(new uint[] {1, 1, 1});
            shader.DispatchIndirect(kernel, arguments);
            // Arguments past the buffer's end dispatch nothing.
            shader.SetInt("u_Add", 50);
            shader.DispatchIndirect(kernel, arguments, 4);
            uint[] indirect = new uint[16];
            values.GetData(indirect);
            values.Release();
            arguments.Release();
            return kernel + " " + x + "x" + y + "x" + z + " [" + Join(direct) + "] [" + Join(indirect) + "]";
        }

        public static string Refusals(ComputeShader shader)
        {
            ComputeBuffer released = new ComputeBuffer(4, 4);
            released.Release();
            uint x = 9, y = 9, z = 9;
            string sizes = BindingProbeSupport.Outcome(() => shader.GetKernelThreadGroupSizes(3, out x, out y, out z));
            return BindingProbeSupport.Outcome(() => shader.FindKernel("Absent")) + ";" + sizes + " " + x + y + z + ";" +
                   BindingProbeSupport.Outcome(() => shader.SetBuffer(0, "Values", null)) + ";" +
                   BindingProbeSupport.Outcome(() => shader.SetBuffer(0, "Values", released)) + ";" +
                   BindingProbeSupport.Outcome(() => shader.DispatchIndirect(0, null)) + ";" +
                   BindingProbeSupport.Outcome(() => shader.SetTexture(0, "Values", null)) + ";" +
                   BindingProbeSupport.Outcome(() => shader.Dispatch(0, -1, 1, 1)) + ";" + shader.HasKernel("CSMain");
        }
    }
}
