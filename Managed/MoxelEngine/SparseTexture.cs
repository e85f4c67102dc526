// Sparse textures: 2-D textures whose storage is committed tile by tile on the device; scripts
// upload and release single tiles of single mip levels.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class SparseTexture : Texture
    {
        public SparseTexture(int width, int height, TextureFormat format, int mipCount)
        {
            Internal_Create(this, width, height, (int)format, mipCount, false);
        }

        public SparseTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
        {
            Internal_Create(this, width, height, (int)format, mipCount, linear);
        }

        public extern int tileWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int tileHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isCreated
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // One tile from colours; a null array releases it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTile(int tileX, int tileY, int miplevel, Color32[] data);

        // One tile of bytes in the texture's format; a null array releases it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTileRaw(int tileX, int tileY, int miplevel, byte[] data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UnloadTile(int tileX, int tileY, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(SparseTexture self, int width, int height, int format, int mipCount,
                                           bool linear);
    }
}
