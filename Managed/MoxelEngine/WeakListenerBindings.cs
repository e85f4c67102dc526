// The engine's event objects call their listeners through one native: the listening methods' handles
// sit in an array the event keeps reachable through a GC handle, and each is invoked on the target.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    internal static class WeakListenerBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InvokeCallbacks(object target, GCHandle gchandle, object[] parameters);
    }
}
