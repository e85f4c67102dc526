// Cube maps: six square faces of one size and format, read and written per face and mip level,
// pushed to the device with Apply; SmoothEdges blends the texels along the face borders.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public enum CubemapFace
    {
        Unknown = -1,
        PositiveX = 0,
        NegativeX = 1,
        PositiveY = 2,
        NegativeY = 3,
        PositiveZ = 4,
        NegativeZ = 5,
    }

    public sealed class Cubemap : Texture
    {
        public Cubemap(int size, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, size, (int)format, mipmap, IntPtr.Zero);
        }

        public extern int mipmapCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern TextureFormat format
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void SetPixel(CubemapFace face, int x, int y, Color color)
        {
            INTERNAL_CALL_SetPixel(this, (int)face, x, y, ref color);
        }

        public Color GetPixel(CubemapFace face, int x, int y)
        {
            Color value;
            INTERNAL_CALL_GetPixel(this, (int)face, x, y, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(CubemapFace face, int miplevel);

        public Color[] GetPixels(CubemapFace face)
        {
            return GetPixels(face, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, CubemapFace face, int miplevel);

        public void SetPixels(Color[] colors, CubemapFace face)
        {
            SetPixels(colors, face, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        public void Apply(bool updateMipmaps)
        {
            Apply(updateMipmaps, false);
        }

        public void Apply()
        {
            Apply(true, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothEdges(int smoothRegionWidthInPixels);

        public void SmoothEdges()
        {
            SmoothEdges(1);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(Cubemap self, int size, int format, bool mipmap, IntPtr nativeTexture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetPixel(Cubemap self, int face, int x, int y, ref Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetPixel(Cubemap self, int face, int x, int y, out Color value);
    }
}
