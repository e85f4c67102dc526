// A compute shader asset: kernels found by name, given values, textures and buffers, and dispatched
// with thread-group counts or with counts read from an arguments buffer.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class ComputeShader : Object
    {
        private ComputeShader()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int FindKernel(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasKernel(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetKernelThreadGroupSizes(int kernelIndex, out uint x, out uint y, out uint z);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(int nameID, float val);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInt(int nameID, int val);

        public void SetVector(int nameID, Vector4 val) { INTERNAL_CALL_SetVector(this, nameID, ref val); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetVector(ComputeShader self, int nameID, ref Vector4 val);

        public void SetFloats(int nameID, params float[] values) { Internal_SetFloats(nameID, values); }
        public void SetInts(int nameID, params int[] values) { Internal_SetInts(nameID, values); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetFloats(int nameID, float[] values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetInts(int nameID, int[] values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(int kernelIndex, int nameID, Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTextureFromGlobal(int kernelIndex, int nameID, int globalTextureNameID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetBuffer(int kernelIndex, int nameID, ComputeBuffer buffer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispatch(int kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ);

        public void DispatchIndirect(int kernelIndex, ComputeBuffer argsBuffer, uint argsOffset = 0)
        {
            Internal_DispatchIndirect(kernelIndex, argsBuffer, argsOffset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_DispatchIndirect(int kernelIndex, ComputeBuffer argsBuffer, uint argsOffset);

        public void SetFloat(string name, float val) { SetFloat(Shader.PropertyToID(name), val); }
        public void SetInt(string name, int val) { SetInt(Shader.PropertyToID(name), val); }
        public void SetVector(string name, Vector4 val) { SetVector(Shader.PropertyToID(name), val); }
        public void SetFloats(string name, params float[] values) { SetFloats(Shader.PropertyToID(name), values); }
        public void SetInts(string name, params int[] values) { SetInts(Shader.PropertyToID(name), values); }
        public void SetTexture(int kernelIndex, string name, Texture texture)
        {
            SetTexture(kernelIndex, Shader.PropertyToID(name), texture);
        }
        public void SetTextureFromGlobal(int kernelIndex, string name, string globalTextureName)
        {
            SetTextureFromGlobal(kernelIndex, Shader.PropertyToID(name), Shader.PropertyToID(globalTextureName));
        }
        public void SetBuffer(int kernelIndex, string name, ComputeBuffer buffer)
        {
            SetBuffer(kernelIndex, Shader.PropertyToID(name), buffer);
        }
    }
}
