// Culling groups tell scripts when their bounding spheres change visibility or distance band; the
// engine hands over the events of a frame as an array of native records.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct CullingGroupEvent
    {
        int m_Index;
        byte m_PrevState;
        byte m_ThisState;

        public int index { get { return m_Index; } }
    }

    public sealed class CullingGroup
    {
        public delegate void StateChanged(CullingGroupEvent sphere);

        public StateChanged onStateChanged;

        static void SendEvents(CullingGroup cullingGroup, IntPtr eventsPtr, int count)
        {
            if (cullingGroup == null || cullingGroup.onStateChanged == null || eventsPtr == IntPtr.Zero)
                return;
            int size = Marshal.SizeOf(typeof(CullingGroupEvent));
            for (int i = 0; i < count; ++i)
            {
                IntPtr record = new IntPtr(eventsPtr.ToInt64() + (long)i * size);
                cullingGroup.onStateChanged((CullingGroupEvent)Marshal.PtrToStructure(record, typeof(CullingGroupEvent)));
            }
        }
    }
}
