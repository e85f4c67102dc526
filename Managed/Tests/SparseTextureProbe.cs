// Calls of MoxelEngine.SparseTexture from C#.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class SparseTextureProbe
    {
        // Creates a texture, uploads a colour tile and a raw tile, releases one and reports the tile
        // size and created flag.
        public static string Tiles()
        {
            return BindingProbeSupport.Run(() => {
                var texture = new SparseTexture(256, 256, TextureFormat.RGBA32, 1);
                texture.UpdateTile(0, 0, 0, new Color32[] { new Color32(1, 2, 3, 4) });
                texture.UpdateTileRaw(1, 0, 0, new byte[] { 9, 8, 7, 6 });
                texture.UnloadTile(1, 1, 0);
                texture.UpdateTile(0, 1, 0, null);
                return texture.tileWidth + " " + texture.tileHeight + " " + texture.isCreated;
            });
        }

        public static string OutOfRange()
        {
            return BindingProbeSupport.Run(() => new SparseTexture(16385, 16, TextureFormat.RGBA32, 1).tileWidth.ToString());
        }
    }
}
