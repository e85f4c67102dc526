// An engine assembly of the tests that holds only a few of the classes the engine looks up: the
// engine's common class table is built from it with the lookups it lacks reported.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 649
        internal IntPtr m_CachedPtr;
#pragma warning restore 649
    }

    public class Component : Object
    {
    }

    // Lacks the project folder's setter.
    public static class StackTraceUtility
    {
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            return oldString;
        }
    }
}
