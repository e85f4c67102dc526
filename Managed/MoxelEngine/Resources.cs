// Access to everything loaded, assets and hidden objects included.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class Resources
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeAll(Type type);

        // Unloads an asset loaded from a file; a later reference loads it again.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnloadAsset(Object assetToUnload);
    }
}
