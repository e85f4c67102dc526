// Helpers of the immediate-mode GUI. Partial: each area adds its members in a file of its own.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public partial class GUIUtility
    {
        // The system clipboard's text.
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
