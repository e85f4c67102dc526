// Copies between textures on the graphics device (readable textures keep their CPU pixels in step),
// command buffers executed at once, and immediate draws with the pass the last Material.SetPass applied.
using System.Runtime.CompilerServices;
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
    }
}
