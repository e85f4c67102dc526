// The managed side of components that can be enabled and disabled.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class Behaviour : Component
    {
        // An enabled behaviour runs while its game object is active.
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Enabled on a game object that is active in the hierarchy: the behaviour runs.
        public extern bool isActiveAndEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
