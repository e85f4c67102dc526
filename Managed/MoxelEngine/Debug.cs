// Logging for scripts: every message goes to the player's log with its log type and the object
// it concerns (its context, which may be null). Logging is allowed from any thread; only the main
// thread's entries name their context object.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed partial class Debug
    {
        public static void Log(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Log, TextOf(message), null);
        }

        public static void Log(object message, Object context)
        {
            DebugLogHandler.Internal_Log(LogType.Log, TextOf(message), context);
        }

        public static void LogFormat(string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Log, String.Format(format, args), null);
        }

        public static void LogFormat(Object context, string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Log, String.Format(format, args), context);
        }

        public static void LogWarning(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Warning, TextOf(message), null);
        }

        public static void LogWarning(object message, Object context)
        {
            DebugLogHandler.Internal_Log(LogType.Warning, TextOf(message), context);
        }

        public static void LogWarningFormat(string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Warning, String.Format(format, args), null);
        }

        public static void LogError(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Error, TextOf(message), null);
        }

        public static void LogError(object message, Object context)
        {
            DebugLogHandler.Internal_Log(LogType.Error, TextOf(message), context);
        }

        public static void LogErrorFormat(string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Error, String.Format(format, args), null);
        }

        public static void LogException(Exception exception)
        {
            DebugLogHandler.Internal_LogException(exception, null);
        }

        public static void LogException(Exception exception, Object context)
        {
            DebugLogHandler.Internal_LogException(exception, context);
        }

        public static void LogAssertion(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Assert, TextOf(message), null);
        }

        // Logs an assert entry when the condition is false.
        public static void Assert(bool condition)
        {
            if (!condition)
                DebugLogHandler.Internal_Log(LogType.Assert, "Assertion failed", null);
        }

        public static void Assert(bool condition, object message)
        {
            if (!condition)
                DebugLogHandler.Internal_Log(LogType.Assert, TextOf(message), null);
        }

        public static void Assert(bool condition, object message, Object context)
        {
            if (!condition)
                DebugLogHandler.Internal_Log(LogType.Assert, TextOf(message), context);
        }

        static string TextOf(object message)
        {
            return message != null ? message.ToString() : "Null";
        }

        // Whether the game was built as a debug build.
        public static extern bool isDebugBuild
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The player has no developer console: always false, and setting it changes nothing.
        public static extern bool developerConsoleVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearDeveloperConsole();

        // Lines are drawn only in the editor; the player ignores them.
        public static void DrawLine(Vector3 start, Vector3 end)
        {
            Color white = new Color(1f, 1f, 1f, 1f);
            INTERNAL_CALL_DrawLine(ref start, ref end, ref white, 0f, true);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration = 0f, bool depthTest = true)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration, bool depthTest);

        // Pausing in the editor and breaking into a native debugger: nothing in the player.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        // The player has no diagnostic switches: none are listed and setting one does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern object[] GetDiagnosticSwitches();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDiagnosticSwitch(string name, object value, bool setPersistent);
    }

    // The road of every managed log entry and logged exception to the engine's log.
    internal sealed class DebugLogHandler
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Log(LogType level, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_LogException(Exception exception, Object context);
    }
}
