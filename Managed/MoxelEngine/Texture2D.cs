// The managed side of two-dimensional textures.
using System;

namespace MoxelEngine
{
    public class Texture2D : Texture
    {
        [Flags]
        public enum EXRFlags
        {
            None = 0,
            OutputAsFloat = 1,
            CompressZIP = 2,
            CompressRLE = 4,
            CompressPIZ = 8,
        }
    }
}
