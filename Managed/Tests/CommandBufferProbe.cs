// MoxelEngine.Rendering.CommandBuffer from C#: a kernel's values, buffer and dispatch recorded,
// executed with Graphics.ExecuteCommandBuffer and read back; and the calls that raise or refuse.
using System;
using MoxelEngine;
using MoxelEngine.Rendering;

namespace MoxelEngine.Tests
{
    public static class CommandBufferProbe
    {
        static string Join(uint[] values)
        {
            return string.Join(",", Array.ConvertAll(values, v => v.ToString()));
        }

        public static string Dispatches(ComputeShader shader)
        {
            int kernel = shader.FindKernel("CSMain");
            ComputeBuffer values = new ComputeBuffer(16, 4);
            values.SetData(new uint[16]);
            CommandBuffer buffer = new CommandBuffer();
            string unnamed = buffer.name;
            buffer.name = "Compute";
            buffer.SetComputeIntParam(shader, "g_Multiplier", 3);
            buffer.SetComputeIntParams(shader, "g_Offset", 2);
            buffer.SetComputeIntParam(shader, "u_Add", 0);
            buffer.SetComputeBufferParam(shader, kernel, "Values", values);
            buffer.DispatchCompute(shader, kernel, 2, 1, 1);
            buffer.BeginSample("ignored");
            buffer.EndSample("ignored");
            uint[] before = new uint[16];
            values.GetData(before);
            Graphics.ExecuteCommandBuffer(buffer);
            uint[] after = new uint[16];
            values.GetData(after);
            string result = unnamed + ";" + buffer.name + ";" + buffer.sizeInBytes + " [" + Join(before) + "] [" +
                            Join(after) + "]";
            buffer.Release();
            values.Release();
            return result;
        }

        public static string Refusals(ComputeShader shader)
        {
            CommandBuffer buffer = new CommandBuffer();
            buffer.SetGlobalFloat(1, 2.0f);
            int afterFloat = buffer.sizeInBytes;
            buffer.SetRenderTarget(new RenderTargetIdentifier[9], BuiltinRenderTextureType.CameraTarget);
            int afterNine = buffer.sizeInBytes;
            string outcomes =
                BindingProbeSupport.Outcome(() => buffer.SetComputeIntParam(null, "g_Offset", 1)) + ";" +
                BindingProbeSupport.Outcome(() => buffer.DispatchCompute(shader, -1, 1, 1, 1)) + ";" +
                BindingProbeSupport.Outcome(() => buffer.SetGlobalFloatArray(1, new float[0])) + ";" +
                BindingProbeSupport.Outcome(() => buffer.DrawMesh(null, Matrix4x4.identity, null)) + ";" +
                BindingProbeSupport.Outcome(() => buffer.SetGlobalFloatArray(1, null)).Split('|')[0];
            buffer.Clear();
            int cleared = buffer.sizeInBytes;
            buffer.Release();
            return afterFloat + " " + afterNine + " " + cleared + ";" + outcomes + ";" +
                   BindingProbeSupport.Outcome(() => buffer.Clear()) + ";" +
                   BindingProbeSupport.Outcome(() => Graphics.ExecuteCommandBuffer(buffer));
        }
    }
}
