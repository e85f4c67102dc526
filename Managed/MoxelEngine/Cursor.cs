// The mouse cursor as scripts reach it: its visibility and its lock, through the screen manager.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class Cursor
    {
        public static extern bool visible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // 0 unlocked, 1 locked, 2 confined.
        public static extern int lockState
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
