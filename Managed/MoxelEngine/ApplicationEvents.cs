// The application events scripts subscribe to; the engine raises them through these methods.
using System;
using System.Runtime.CompilerServices;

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

        static LogCallback s_LogCallbackHandler;
        static LogCallback s_LogCallbackHandlerThreaded;

        // Log entries of the main thread. The engine forwards entries only while one of the two
        // events has a handler.
        public static event LogCallback logMessageReceived
        {
            add { s_LogCallbackHandler += value; UpdateLogCallbackDefined(); }
            remove { s_LogCallbackHandler -= value; UpdateLogCallbackDefined(); }
        }

        // Log entries of every thread, on the thread that logged them.
        public static event LogCallback logMessageReceivedThreaded
        {
            add { s_LogCallbackHandlerThreaded += value; UpdateLogCallbackDefined(); }
            remove { s_LogCallbackHandlerThreaded -= value; UpdateLogCallbackDefined(); }
        }

        static void UpdateLogCallbackDefined()
        {
            SetLogCallbackDefined(s_LogCallbackHandler != null || s_LogCallbackHandlerThreaded != null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetLogCallbackDefined(bool defined);
        public static event LowMemoryCallback lowMemory;
        internal static event Action onBeforeRender;

        static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            LogCallback handler = s_LogCallbackHandler;
            if (invokedOnMainThread && handler != null)
                handler(logString, stackTrace, type);
            LogCallback threaded = s_LogCallbackHandlerThreaded;
            if (threaded != null)
                threaded(logString, stackTrace, type);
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
