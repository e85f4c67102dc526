// Script side of the native stack-trace test: managed methods, compiled at run time, that call an
// internal call which takes a native trace and returns it as text.
using System.Runtime.CompilerServices;

namespace MoxelEngine.Tests
{
    public static class StackTraceProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string CaptureNativeTrace();

        public static string TraceFromManagedCode()
        {
            return CaptureNativeTrace();
        }
    }
}
