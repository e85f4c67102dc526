// The managed side of textures and of render targets.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public enum FilterMode
    {
        Point = 0,
        Bilinear = 1,
        Trilinear = 2,
    }

    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        ARGBHalf = 2,
        Shadowmap = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
        ARGB2101010 = 8,
        DefaultHDR = 9,
    }

    public enum RenderTextureReadWrite
    {
        Default = 0,
        Linear = 1,
        sRGB = 2,
    }

    [System.Flags]
    public enum RenderTextureMemoryless
    {
        None = 0,
        Color = 1,
        Depth = 2,
        MSAA = 4,
    }

    public class Texture : Object
    {
    }

    public enum RenderBufferLoadAction
    {
        Load = 0,
        DontCare = 2,
    }

    public enum RenderBufferStoreAction
    {
        Store = 0,
        DontCare = 1,
    }

    // One surface of a render texture (or of the screen) as Graphics.SetRenderTarget binds it.
    public struct RenderBuffer
    {
#pragma warning disable 649
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;
#pragma warning restore 649
    }

    public class RenderTexture : Texture
    {
        // The texture's colour and depth surfaces, the texture made first when needed.
        public RenderBuffer colorBuffer
        {
            get
            {
                RenderBuffer buffer;
                GetColorBuffer(out buffer);
                return buffer;
            }
        }

        public RenderBuffer depthBuffer
        {
            get
            {
                RenderBuffer buffer;
                GetDepthBuffer(out buffer);
                return buffer;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetColorBuffer(out RenderBuffer buffer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetDepthBuffer(out RenderBuffer buffer);
    }
}
