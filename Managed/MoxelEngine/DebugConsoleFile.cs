// Diagnostics for scripts. Partial: each area adds its members in a file of its own.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed partial class Debug
    {
        // Opens the log file with the desktop's viewer; nothing while the log goes to the console.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenConsoleFile();
    }
}
