// Turns managed exceptions and stack traces into the text the engine logs: the message as
// "ExceptionClass: message", and a stack trace with one frame per line written as
// "Namespace.Class:Method (parameters) (at path:line)", paths below the project folder made
// relative to it. The engine calls these methods through its common class table.
using System;
using System.Diagnostics;
using System.Text;

namespace MoxelEngine
{
    public static class StackTraceUtility
    {
        static string s_ProjectFolder = "";

        // The folder that frame paths are made relative to; it ends with '/' unless it is empty.
        internal static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder == null ? "" : folder.Replace('\\', '/');
        }

        // The trace of the calling code, without this method's own frame.
        public static string ExtractStackTrace()
        {
            return PostprocessStacktrace(new StackTrace(1, true).ToString(), true);
        }

        // The message and the trace of an exception and of the exceptions it wraps, innermost last.
        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message,
                                                                out string stackTrace)
        {
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            message = Describe(exception);
            StringBuilder trace = new StringBuilder();
            trace.Append(exception.StackTrace);
            for (Exception inner = exception.InnerException; inner != null; inner = inner.InnerException)
            {
                trace.Append("\nRethrow as ");
                trace.Append(Describe(inner));
                trace.Append('\n');
                trace.Append(inner.StackTrace);
            }
            stackTrace = trace.ToString();
        }

        static string Describe(Exception exception)
        {
            string name = exception.GetType().Name;
            return string.IsNullOrEmpty(exception.Message) ? name : name + ": " + exception.Message;
        }

        // Rewrites the runtime's frames ("  at Ns.Class.Method (parameters) [0x0001c] in path:line")
        // into the engine's form; with stripEngineInternalInformation the frames of the engine's own
        // stepping helpers are left out.
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string rawLine in lines)
            {
                string line = rawLine.Trim();
                if (line.Length == 0)
                    continue;
                if (line.StartsWith("at "))
                    line = line.Substring(3);
                if (stripEngineInternalInformation && IsEngineInternalFrame(line))
                    continue;
                result.Append(RewriteFrame(line));
                result.Append('\n');
            }
            return result.ToString();
        }

        static bool IsEngineInternalFrame(string line)
        {
            return line.StartsWith("MoxelEngine.StackTraceUtility") || line.StartsWith("MoxelEngine.SetupCoroutine") ||
                   line.StartsWith("(wrapper ");
        }

        static string RewriteFrame(string line)
        {
            string method = line;
            string location = null;
            int offset = line.IndexOf(" [0x", StringComparison.Ordinal);
            int inPosition = line.IndexOf(" in ", StringComparison.Ordinal);
            if (offset >= 0)
                method = line.Substring(0, offset);
            else if (inPosition >= 0)
                method = line.Substring(0, inPosition);
            if (inPosition >= 0)
                location = FrameLocation(line.Substring(inPosition + 4).Trim());

            // "Ns.Class.Method (parameters)" becomes "Ns.Class:Method (parameters)".
            int parameters = method.IndexOf(" (", StringComparison.Ordinal);
            int lastDot = parameters > 0 ? method.LastIndexOf('.', parameters - 1) : method.LastIndexOf('.');
            if (lastDot > 0)
                method = method.Substring(0, lastDot) + ":" + method.Substring(lastDot + 1);
            return location == null ? method : method + " (at " + location + ")";
        }

        // "path:line" with the path below the project folder made relative; null when the runtime
        // knew no source file for the frame.
        static string FrameLocation(string where)
        {
            int colon = where.LastIndexOf(':');
            if (colon <= 0 || where.StartsWith("<"))
                return null;
            string path = where.Substring(0, colon).Replace('\\', '/');
            string lineNumber = where.Substring(colon + 1);
            if (s_ProjectFolder.Length > 0 && path.StartsWith(s_ProjectFolder, StringComparison.Ordinal))
                path = path.Substring(s_ProjectFolder.Length);
            return path + ":" + lineNumber;
        }
    }
}
