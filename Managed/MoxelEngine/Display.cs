// The displays the player renders to. The engine hands over the native display list when it
// changes and raises the update event after it.
using System;

namespace MoxelEngine
{
    public sealed class Display
    {
        internal IntPtr nativeDisplay;

        public static Display[] displays = new Display[] {new Display(IntPtr.Zero)};
        public static Display main { get { return displays[0]; } }

        public delegate void DisplaysUpdatedDelegate();
        public static event DisplaysUpdatedDelegate onDisplaysUpdated;

        internal Display(IntPtr nativeDisplay)
        {
            this.nativeDisplay = nativeDisplay;
        }

        static void RecreateDisplayList(IntPtr[] nativeDisplay)
        {
            if (nativeDisplay == null || nativeDisplay.Length == 0)
                return;
            Display[] list = new Display[nativeDisplay.Length];
            for (int i = 0; i < nativeDisplay.Length; ++i)
                list[i] = new Display(nativeDisplay[i]);
            displays = list;
        }

        static void FireDisplaysUpdated()
        {
            if (onDisplaysUpdated != null)
                onDisplaysUpdated();
        }
    }
}
