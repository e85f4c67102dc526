// What scripts learn about the machine: identifier, names, processor and memory, and what its
// graphics device supports.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class SystemInfo
    {
        public static extern string deviceUniqueIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string deviceName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string deviceModel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string operatingSystem
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string processorType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Clock rate in MHz.
        public static extern int processorFrequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int processorCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Physical memory in MiB.
        public static extern int systemMemorySize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether the graphics device draws many instances of a mesh in one draw call.
        public static extern bool supportsInstancing
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
