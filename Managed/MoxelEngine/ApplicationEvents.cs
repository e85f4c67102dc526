// The application events scripts subscribe to; the engine raises them through these methods.
using System;

namespace MoxelEngine
{
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    public sealed partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);
        public delegate void LowMemoryCallback();

        public static event LogCallback logMessageReceived;
        public static event LogCallback logMessageReceivedThreaded;
        public static event LowMemoryCallback lowMemory;
        internal static event Action onBeforeRender;

        static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            if (invokedOnMainThread && logMessageReceived != null)
                logMessageReceived(logString, stackTrace, type);
            if (logMessageReceivedThreaded != null)
                logMessageReceivedThreaded(logString, stackTrace, type);
        }

        static void CallLowMemory()
        {
            if (lowMemory != null)
                lowMemory();
        }

        static void InvokeOnBeforeRender()
        {
            if (onBeforeRender != null)
                onBeforeRender();
        }
    }
}
