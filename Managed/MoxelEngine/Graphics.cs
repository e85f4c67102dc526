// Copies between textures on the graphics device (readable textures keep their CPU pixels in step),
// conversions drawing the source into a texture of another format on the device (CPU pixels
// unchanged), command buffers executed at once, and immediate draws with the pass the last
// Material.SetPass applied.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using MoxelEngine.Rendering;

namespace MoxelEngine
{
    public static class Graphics
    {
        public static void CopyTexture(Texture src, Texture dst)
        {
            CopyTexture_Full(src, dst);
        }

        public static void CopyTexture(Texture src, int srcElement, Texture dst, int dstElement)
        {
            CopyTexture_Slice_AllMips(src, srcElement, dst, dstElement);
        }

        public static void CopyTexture(Texture src, int srcElement, int srcMip, Texture dst, int dstElement, int dstMip)
        {
            CopyTexture_Slice(src, srcElement, srcMip, dst, dstElement, dstMip);
        }

        public static void CopyTexture(Texture src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth,
                                       int srcHeight, Texture dst, int dstElement, int dstMip, int dstX, int dstY)
        {
            CopyTexture_Region(src, srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst, dstElement, dstMip,
                               dstX, dstY);
        }

        public static bool ConvertTexture(Texture src, Texture dst)
        {
            return ConvertTexture_Full(src, dst);
        }

        public static bool ConvertTexture(Texture src, int srcElement, Texture dst, int dstElement)
        {
            return ConvertTexture_Slice(src, srcElement, dst, dstElement);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ConvertTexture_Full(Texture src, Texture dst);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ConvertTexture_Slice(Texture src, int srcElement, Texture dst, int dstElement);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Full(Texture src, Texture dst);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Slice_AllMips(Texture src, int srcElement, Texture dst, int dstElement);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Slice(Texture src, int srcElement, int srcMip, Texture dst, int dstElement,
                                             int dstMip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CopyTexture_Region(Texture src, int srcElement, int srcMip, int srcX, int srcY,
                                              int srcWidth, int srcHeight, Texture dst, int dstElement, int dstMip,
                                              int dstX, int dstY);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ExecuteCommandBuffer(CommandBuffer buffer);

        // Draws the mesh in this frame, for every camera or for one: it is culled and sorted with the
        // scene's renderers and drawn by each camera that sees it, then forgotten.
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera = null,
                                    int submeshIndex = 0, MaterialPropertyBlock properties = null,
                                    bool castShadows = true, bool receiveShadows = true,
                                    bool useLightProbes = true)
        {
            DrawMesh(mesh, matrix, material, layer, camera, submeshIndex, properties,
                     castShadows ? ShadowCastingMode.On : ShadowCastingMode.Off, receiveShadows, null,
                     useLightProbes);
        }

        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                    Camera camera = null, int submeshIndex = 0,
                                    MaterialPropertyBlock properties = null)
        {
            DrawMesh(mesh, Matrix4x4.TRS(position, rotation, Vector3.one), material, layer, camera, submeshIndex,
                     properties);
        }

        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                    int submeshIndex, MaterialPropertyBlock properties,
                                    ShadowCastingMode castShadows, bool receiveShadows, Transform probeAnchor,
                                    bool useLightProbes)
        {
            if (mesh == null)
                throw new System.ArgumentNullException("mesh");
            Internal_DrawMeshMatrixArgs args = new Internal_DrawMeshMatrixArgs();
            args.layer = layer;
            args.submeshIndex = submeshIndex;
            args.matrix = matrix;
            args.castShadows = (int)castShadows;
            args.receiveShadows = receiveShadows ? 1 : 0;
            args.probeAnchor = probeAnchor != null ? probeAnchor.GetInstanceID() : 0;
            args.useLightProbes = useLightProbes;
            Internal_DrawMeshMatrix(ref args, properties, material, mesh, camera);
        }

        // Draws the mesh once per matrix in this frame, through instancing: culled as one renderer
        // whose bounds enclose every instance. The matrices are copied; at most 1023 are drawn.
        public static void DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material, Matrix4x4[] matrices,
                                             int count = -1, MaterialPropertyBlock properties = null,
                                             ShadowCastingMode castShadows = ShadowCastingMode.On,
                                             bool receiveShadows = true, int layer = 0, Camera camera = null)
        {
            if (mesh == null)
                throw new System.ArgumentNullException("mesh");
            if (material == null)
                throw new System.ArgumentNullException("material");
            if (matrices == null)
                throw new System.ArgumentNullException("matrices");
            Internal_DrawMeshInstanced(mesh, submeshIndex, material, matrices, count < 0 ? matrices.Length : count,
                                       properties, (int)castShadows, receiveShadows, layer, camera);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material,
                                                      Matrix4x4[] matrices, int count,
                                                      MaterialPropertyBlock properties, int castShadows,
                                                      bool receiveShadows, int layer, Camera camera);

        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawMeshMatrixArgs
        {
            public int layer;
            public int submeshIndex;
            public Matrix4x4 matrix;
            public int castShadows;
            public int receiveShadows;
            public int probeAnchor;
            [MarshalAs(UnmanagedType.U1)] public bool useLightProbes;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_DrawMeshMatrix(ref Internal_DrawMeshMatrixArgs args,
                                                   MaterialPropertyBlock properties, Material material, Mesh mesh,
                                                   Camera camera);

        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation)
        {
            DrawMeshNow(mesh, position, rotation, -1);
        }

        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
        {
            if (mesh == null)
                throw new System.ArgumentNullException("mesh");
            INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation, materialIndex);
        }

        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix)
        {
            DrawMeshNow(mesh, matrix, -1);
        }

        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex)
        {
            if (mesh == null)
                throw new System.ArgumentNullException("mesh");
            INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, materialIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawMeshNow1(Mesh mesh, ref Vector3 position, ref Quaternion rotation,
                                                               int materialIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, ref Matrix4x4 matrix, int materialIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawProcedural(MeshTopology topology, int vertexCount, int instanceCount = 1);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs,
                                                         int argsOffset = 0);

        public static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
        {
            Internal_SetRTSimple(ref colorBuffer, ref depthBuffer, 0, (int)CubemapFace.Unknown, 0);
        }

        public static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer, int mipLevel,
                                           CubemapFace face = CubemapFace.Unknown, int depthSlice = 0)
        {
            Internal_SetRTSimple(ref colorBuffer, ref depthBuffer, mipLevel, (int)face, depthSlice);
        }

        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer)
        {
            Internal_SetMRTSimple(colorBuffers, ref depthBuffer, 0, (int)CubemapFace.Unknown, 0);
        }

        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer, int mipLevel,
                                           CubemapFace face, int depthSlice, RenderBufferLoadAction[] colorLoadActions,
                                           RenderBufferStoreAction[] colorStoreActions,
                                           RenderBufferLoadAction depthLoadAction,
                                           RenderBufferStoreAction depthStoreAction)
        {
            Internal_SetMRTFullSetup(colorBuffers, ref depthBuffer, mipLevel, (int)face, depthSlice, colorLoadActions,
                                     colorStoreActions, (int)depthLoadAction, (int)depthStoreAction);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetRTSimple(ref RenderBuffer color, ref RenderBuffer depth, int mip, int face,
                                                int depthSlice);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetMRTSimple(RenderBuffer[] colors, ref RenderBuffer depth, int mip, int face,
                                                 int depthSlice);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetMRTFullSetup(RenderBuffer[] colors, ref RenderBuffer depth, int mip, int face,
                                                    int depthSlice, RenderBufferLoadAction[] colorLoadActions,
                                                    RenderBufferStoreAction[] colorStoreActions, int depthLoadAction,
                                                    int depthStoreAction);
    }
}
