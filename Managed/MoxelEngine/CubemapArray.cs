// Arrays of cube maps: faces of one size and format, read and written per face, cube map and
// mip level, and pushed to the device with Apply.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class CubemapArray : Texture
    {
        public CubemapArray(int faceSize, int cubemapCount, TextureFormat format, bool mipChain)
            : this(faceSize, cubemapCount, format, mipChain, false)
        {
        }

        public CubemapArray(int faceSize, int cubemapCount, TextureFormat format, bool mipChain, bool linear)
        {
            Internal_Create(this, faceSize, cubemapCount, (int)format, mipChain, linear);
        }

        public extern int cubemapCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern TextureFormat format
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, int face, int arrayElement, int miplevel);

        public void SetPixels(Color[] colors, int face, int arrayElement)
        {
            SetPixels(colors, face, arrayElement, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels32(Color32[] colors, int face, int arrayElement, int miplevel);

        public void SetPixels32(Color32[] colors, int face, int arrayElement)
        {
            SetPixels32(colors, face, arrayElement, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int face, int arrayElement, int miplevel);

        public Color[] GetPixels(int face, int arrayElement)
        {
            return GetPixels(face, arrayElement, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(int face, int arrayElement, int miplevel);

        public Color32[] GetPixels32(int face, int arrayElement)
        {
            return GetPixels32(face, arrayElement, 0);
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
        static extern void Internal_Create(CubemapArray self, int faceSize, int cubemapCount, int format,
                                           bool mipChain, bool linear);
    }
}
