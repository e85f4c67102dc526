// The location service as scripts reach it; it never runs on a desktop.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct LocationInfo
    {
        public double timestamp;
        public float latitude;
        public float longitude;
        public float altitude;
        public float horizontalAccuracy;
        public float verticalAccuracy;
    }

    public sealed class LocationService
    {
        public static extern bool isEnabledByUser { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // 0 stopped, 2 running.
        public static extern int status { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern LocationInfo lastData { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Start(float desiredAccuracyInMeters, float updateDistanceInMeters);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Stop();
    }
}
