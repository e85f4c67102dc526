// Command buffers: rendering commands recorded once and executed later (Graphics.ExecuteCommandBuffer).
// The buffer lives in the engine (m_Ptr), owned by this object until Release or the finalizer.
// Render targets are named by RenderTargetIdentifier: a texture, a built-in target or a temporary.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine.Rendering
{
    public enum BuiltinRenderTextureType
    {
        PropertyName = -4,
        BufferPtr = -3,
        RenderTexture = -2,
        BindableTexture = -1,
        None = 0,
        CurrentActive = 1,
        CameraTarget = 2,
        Depth = 3,
        DepthNormals = 4,
    }

    public struct RenderTargetIdentifier
    {
        // Read by the engine only, in this order.
#pragma warning disable 414
        private BuiltinRenderTextureType m_Type;
        private int m_NameID;
        private int m_InstanceID;
#pragma warning restore 414

        public RenderTargetIdentifier(BuiltinRenderTextureType type)
        {
            m_Type = type;
            m_NameID = -1;
            m_InstanceID = 0;
        }

        public RenderTargetIdentifier(int nameID)
        {
            m_Type = BuiltinRenderTextureType.PropertyName;
            m_NameID = nameID;
            m_InstanceID = 0;
        }

        public RenderTargetIdentifier(string name) : this(Shader.PropertyToID(name))
        {
        }

        public RenderTargetIdentifier(Texture texture)
        {
            m_Type = texture is RenderTexture ? BuiltinRenderTextureType.RenderTexture
                                              : BuiltinRenderTextureType.BindableTexture;
            m_NameID = -1;
            m_InstanceID = texture != null ? texture.GetInstanceID() : 0;
        }

        public static implicit operator RenderTargetIdentifier(BuiltinRenderTextureType type)
        {
            return new RenderTargetIdentifier(type);
        }
        public static implicit operator RenderTargetIdentifier(int nameID) { return new RenderTargetIdentifier(nameID); }
        public static implicit operator RenderTargetIdentifier(string name) { return new RenderTargetIdentifier(name); }
        public static implicit operator RenderTargetIdentifier(Texture texture)
        {
            return new RenderTargetIdentifier(texture);
        }
    }

    public sealed class CommandBuffer : IDisposable
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        public CommandBuffer()
        {
            InitBuffer(this);
        }

        ~CommandBuffer()
        {
            Dispose(false);
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        void Dispose(bool disposing)
        {
            ReleaseBuffer();
        }

        public void Release()
        {
            Dispose();
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int sizeInBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BeginSample(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void EndSample(string name);

        public void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int submeshIndex = 0,
                             int shaderPass = -1, MaterialPropertyBlock properties = null)
        {
            INTERNAL_CALL_Internal_DrawMesh(this, mesh, ref matrix, material, submeshIndex, shaderPass, properties);
        }

        public void DrawProcedural(Matrix4x4 matrix, Material material, int shaderPass, MeshTopology topology,
                                   int vertexCount, int instanceCount = 1, MaterialPropertyBlock properties = null)
        {
            INTERNAL_CALL_Internal_DrawProcedural(this, ref matrix, material, shaderPass, topology, vertexCount,
                                                  instanceCount, properties);
        }

        public void DrawProceduralIndirect(Matrix4x4 matrix, Material material, int shaderPass, MeshTopology topology,
                                           ComputeBuffer bufferWithArgs, int argsOffset = 0,
                                           MaterialPropertyBlock properties = null)
        {
            INTERNAL_CALL_Internal_DrawProceduralIndirect(this, ref matrix, material, shaderPass, topology,
                                                          bufferWithArgs, argsOffset, properties);
        }

        public void DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material, int shaderPass,
                                      Matrix4x4[] matrices, int count = -1, MaterialPropertyBlock properties = null)
        {
            Internal_DrawMeshInstanced(mesh, submeshIndex, material, shaderPass, matrices,
                                       count < 0 && matrices != null ? matrices.Length : count, properties);
        }

        public void DrawMeshInstancedIndirect(Mesh mesh, int submeshIndex, Material material, int shaderPass,
                                              ComputeBuffer bufferWithArgs, int argsOffset = 0,
                                              MaterialPropertyBlock properties = null)
        {
            Internal_DrawMeshInstancedIndirect(mesh, submeshIndex, material, shaderPass, bufferWithArgs, argsOffset,
                                               properties);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawMesh(CommandBuffer self, Mesh mesh, ref Matrix4x4 matrix,
                                                           Material material, int submeshIndex, int shaderPass,
                                                           MaterialPropertyBlock properties);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawProcedural(CommandBuffer self, ref Matrix4x4 matrix,
                                                                 Material material, int shaderPass,
                                                                 MeshTopology topology, int vertexCount,
                                                                 int instanceCount, MaterialPropertyBlock properties);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawProceduralIndirect(CommandBuffer self, ref Matrix4x4 matrix,
                                                                         Material material, int shaderPass,
                                                                         MeshTopology topology,
                                                                         ComputeBuffer bufferWithArgs, int argsOffset,
                                                                         MaterialPropertyBlock properties);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material, int shaderPass,
                                               Matrix4x4[] matrices, int count, MaterialPropertyBlock properties);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_DrawMeshInstancedIndirect(Mesh mesh, int submeshIndex, Material material,
                                                       int shaderPass, ComputeBuffer bufferWithArgs, int argsOffset,
                                                       MaterialPropertyBlock properties);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetComputeFloatParam(ComputeShader computeShader, string name, float val);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetComputeIntParam(ComputeShader computeShader, string name, int val);

        public void SetComputeVectorParam(ComputeShader computeShader, string name, Vector4 val)
        {
            INTERNAL_CALL_SetComputeVectorParam(this, computeShader, name, ref val);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetComputeVectorParam(CommandBuffer self, ComputeShader computeShader,
                                                               string name, ref Vector4 val);

        public void SetComputeFloatParams(ComputeShader computeShader, string name, params float[] values)
        {
            Internal_SetComputeFloats(computeShader, name, values);
        }

        public void SetComputeIntParams(ComputeShader computeShader, string name, params int[] values)
        {
            Internal_SetComputeInts(computeShader, name, values);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_SetComputeFloats(ComputeShader computeShader, string name, float[] values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_SetComputeInts(ComputeShader computeShader, string name, int[] values);

        public void SetComputeTextureParam(ComputeShader computeShader, int kernelIndex, string name,
                                           RenderTargetIdentifier rt)
        {
            Internal_SetComputeTextureParam(computeShader, kernelIndex, name, ref rt);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_SetComputeTextureParam(ComputeShader computeShader, int kernelIndex, string name,
                                                    ref RenderTargetIdentifier rt);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetComputeBufferParam(ComputeShader computeShader, int kernelIndex, string name,
                                                 ComputeBuffer buffer);

        public void DispatchCompute(ComputeShader computeShader, int kernelIndex, int threadGroupsX, int threadGroupsY,
                                    int threadGroupsZ)
        {
            Internal_DispatchCompute(computeShader, kernelIndex, threadGroupsX, threadGroupsY, threadGroupsZ);
        }

        public void DispatchCompute(ComputeShader computeShader, int kernelIndex, ComputeBuffer indirectBuffer,
                                    uint argsOffset)
        {
            Internal_DispatchComputeIndirect(computeShader, kernelIndex, indirectBuffer, argsOffset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_DispatchCompute(ComputeShader computeShader, int kernelIndex, int threadGroupsX,
                                             int threadGroupsY, int threadGroupsZ);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_DispatchComputeIndirect(ComputeShader computeShader, int kernelIndex,
                                                     ComputeBuffer indirectBuffer, uint argsOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyCounterValue(ComputeBuffer src, ComputeBuffer dst, uint dstOffsetBytes);

        public void SetRenderTarget(RenderTargetIdentifier rt) { SetRenderTarget_Single(ref rt, 0, CubemapFace.Unknown, 0); }
        public void SetRenderTarget(RenderTargetIdentifier rt, int mipLevel, CubemapFace cubemapFace = CubemapFace.Unknown,
                                    int depthSlice = 0)
        {
            SetRenderTarget_Single(ref rt, mipLevel, cubemapFace, depthSlice);
        }
        public void SetRenderTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth, int mipLevel = 0,
                                    CubemapFace cubemapFace = CubemapFace.Unknown, int depthSlice = 0)
        {
            SetRenderTarget_ColDepth(ref color, ref depth, mipLevel, cubemapFace, depthSlice);
        }
        public void SetRenderTarget(RenderTargetIdentifier[] colors, RenderTargetIdentifier depth)
        {
            SetRenderTarget_Multiple(colors, ref depth);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetRenderTarget_Single(ref RenderTargetIdentifier rt, int mipLevel, CubemapFace cubemapFace,
                                           int depthSlice);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetRenderTarget_ColDepth(ref RenderTargetIdentifier color, ref RenderTargetIdentifier depth,
                                             int mipLevel, CubemapFace cubemapFace, int depthSlice);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetRenderTarget_Multiple(RenderTargetIdentifier[] color, ref RenderTargetIdentifier depth);

        public void SetViewport(Rect pixelRect) { INTERNAL_CALL_SetViewport(this, ref pixelRect); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetViewport(CommandBuffer self, ref Rect pixelRect);

        public void Blit(Texture source, RenderTargetIdentifier dest)
        {
            INTERNAL_CALL_Blit_Texture(this, source, ref dest, null, -1, ref s_One, ref s_Zero);
        }
        public void Blit(Texture source, RenderTargetIdentifier dest, Material mat, int pass = -1)
        {
            INTERNAL_CALL_Blit_Texture(this, source, ref dest, mat, pass, ref s_One, ref s_Zero);
        }
        public void Blit(Texture source, RenderTargetIdentifier dest, Vector2 scale, Vector2 offset)
        {
            INTERNAL_CALL_Blit_Texture(this, source, ref dest, null, -1, ref scale, ref offset);
        }
        public void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest)
        {
            INTERNAL_CALL_Blit_Identifier(this, ref source, ref dest, null, -1, ref s_One, ref s_Zero);
        }
        public void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Material mat, int pass = -1)
        {
            INTERNAL_CALL_Blit_Identifier(this, ref source, ref dest, mat, pass, ref s_One, ref s_Zero);
        }
        public void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Vector2 scale, Vector2 offset)
        {
            INTERNAL_CALL_Blit_Identifier(this, ref source, ref dest, null, -1, ref scale, ref offset);
        }

        static Vector2 s_One = new Vector2(1.0f, 1.0f);
        static Vector2 s_Zero = new Vector2(0.0f, 0.0f);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Blit_Texture(CommandBuffer self, Texture source,
                                                      ref RenderTargetIdentifier dest, Material mat, int pass,
                                                      ref Vector2 scale, ref Vector2 offset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Blit_Identifier(CommandBuffer self, ref RenderTargetIdentifier source,
                                                         ref RenderTargetIdentifier dest, Material mat, int pass,
                                                         ref Vector2 scale, ref Vector2 offset);

        public void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth = 1.0f)
        {
            INTERNAL_CALL_ClearRenderTarget(this, clearDepth, clearColor, ref backgroundColor, depth);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ClearRenderTarget(CommandBuffer self, bool clearDepth, bool clearColor,
                                                           ref Color backgroundColor, float depth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetTemporaryRT(int nameID, int width, int height, int depthBuffer, FilterMode filter,
                                          RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                          int antiAliasing, bool enableRandomWrite, RenderTextureMemoryless memorylessMode);

        public void GetTemporaryRT(int nameID, int width, int height, int depthBuffer = 0,
                                   FilterMode filter = FilterMode.Point,
                                   RenderTextureFormat format = RenderTextureFormat.Default)
        {
            GetTemporaryRT(nameID, width, height, depthBuffer, filter, format, RenderTextureReadWrite.Default, 1, false,
                           RenderTextureMemoryless.None);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetTemporaryRTArray(int nameID, int width, int height, int slices, int depthBuffer,
                                               FilterMode filter, RenderTextureFormat format,
                                               RenderTextureReadWrite readWrite, int antiAliasing,
                                               bool enableRandomWrite);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReleaseTemporaryRT(int nameID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalFloat(int nameID, float value);

        public void SetGlobalVector(int nameID, Vector4 value) { INTERNAL_CALL_SetGlobalVector(this, nameID, ref value); }
        public void SetGlobalColor(int nameID, Color value) { INTERNAL_CALL_SetGlobalColor(this, nameID, ref value); }
        public void SetGlobalMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetGlobalMatrix(this, nameID, ref value); }
        public void SetGlobalTexture(int nameID, RenderTargetIdentifier value) { SetGlobalTexture_Impl(nameID, ref value); }
        public void SetGlobalFloat(string name, float value) { SetGlobalFloat(Shader.PropertyToID(name), value); }
        public void SetGlobalVector(string name, Vector4 value) { SetGlobalVector(Shader.PropertyToID(name), value); }
        public void SetGlobalColor(string name, Color value) { SetGlobalColor(Shader.PropertyToID(name), value); }
        public void SetGlobalMatrix(string name, Matrix4x4 value) { SetGlobalMatrix(Shader.PropertyToID(name), value); }
        public void SetGlobalTexture(string name, RenderTargetIdentifier value)
        {
            SetGlobalTexture(Shader.PropertyToID(name), value);
        }
        public void SetGlobalBuffer(string name, ComputeBuffer value) { SetGlobalBuffer(Shader.PropertyToID(name), value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetGlobalVector(CommandBuffer self, int nameID, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetGlobalColor(CommandBuffer self, int nameID, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetGlobalMatrix(CommandBuffer self, int nameID, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetGlobalTexture_Impl(int nameID, ref RenderTargetIdentifier rt);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalBuffer(int nameID, ComputeBuffer value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalFloatArray(int nameID, float[] values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalVectorArray(int nameID, Vector4[] values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalMatrixArray(int nameID, Matrix4x4[] values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void EnableShaderKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableShaderKeyword(string keyword);

        public void SetViewMatrix(Matrix4x4 view) { INTERNAL_CALL_SetViewMatrix(this, ref view); }
        public void SetProjectionMatrix(Matrix4x4 proj) { INTERNAL_CALL_SetProjectionMatrix(this, ref proj); }
        public void SetViewProjectionMatrices(Matrix4x4 view, Matrix4x4 proj)
        {
            INTERNAL_CALL_SetViewProjectionMatrices(this, ref view, ref proj);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetViewMatrix(CommandBuffer self, ref Matrix4x4 view);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetProjectionMatrix(CommandBuffer self, ref Matrix4x4 proj);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetViewProjectionMatrices(CommandBuffer self, ref Matrix4x4 view,
                                                                   ref Matrix4x4 proj);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalDepthBias(float bias, float slopeBias);

        public void IssuePluginEvent(IntPtr callback, int eventID) { IssuePluginEventInternal(callback, eventID); }
        public void IssuePluginEventAndData(IntPtr callback, int eventID, IntPtr data)
        {
            IssuePluginEventAndDataInternal(callback, eventID, data);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void IssuePluginEventInternal(IntPtr callback, int eventID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void IssuePluginEventAndDataInternal(IntPtr callback, int eventID, IntPtr data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void InitBuffer(CommandBuffer buf);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReleaseBuffer();
    }
}
