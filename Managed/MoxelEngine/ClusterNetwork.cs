// This machine's place in a display cluster: its node index, whether it is the master, and
// whether it has lost its master. Without cluster rendering: not master, disconnected, index -1.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class ClusterNetwork
    {
        public static extern bool isMasterOfCluster
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isDisconnected
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int nodeIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
