// Script side of the Debug binding tests: logs through the script API, on the calling thread or on
// a worker thread, and reports the console flags.
using System;
using System.Threading;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class DebugProbe
    {
        // Logs message with the raw log type through the handler, the road of every Debug call.
        public static string LogWithType(int logType, string message, Object context)
        {
            try
            {
                typeof(Debug).Assembly.GetType("MoxelEngine.DebugLogHandler")
                    .GetMethod("Internal_Log", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic)
                    .Invoke(null, new object[] { (LogType)logType, message, context });
                return "returned";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string LogEveryKind(Object context)
        {
            try
            {
                Debug.Log("plain", context);
                Debug.LogWarning("careful");
                Debug.LogError("broken", context);
                Debug.LogAssertion("asserted");
                Debug.Assert(1 + 1 == 3, "arithmetic");
                Debug.Assert(true, "never logged");
                Debug.LogFormat("{0} and {1}", 1, "two");
                Debug.Log(null);
                return "returned";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string LogException(Object context)
        {
            try
            {
                try
                {
                    throw new InvalidOperationException("thrown on purpose");
                }
                catch (Exception caught)
                {
                    Debug.LogException(caught, context);
                }
                return "returned";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        // Logs from a worker thread with the (live) context and waits for it.
        public static string LogFromWorkerThread(Object context)
        {
            string outcome = "not run";
            Thread worker = new Thread(() =>
            {
                try
                {
                    Debug.Log("from a worker", context);
                    outcome = "returned";
                }
                catch (Exception e)
                {
                    outcome = ScriptingProbe.Describe(e);
                }
            });
            worker.Start();
            worker.Join();
            return outcome;
        }

        public static string ConsoleAndBuild()
        {
            try
            {
                bool before = Debug.developerConsoleVisible;
                Debug.developerConsoleVisible = true;
                bool after = Debug.developerConsoleVisible;
                Debug.ClearDeveloperConsole();
                Debug.DrawLine(Vector3.zero, Vector3.one);
                Debug.Break();
                Debug.DebugBreak();
                return before + " " + after + " " + Debug.isDebugBuild;
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }
    }
}
