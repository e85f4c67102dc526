// Script side of the Application binding tests: the script API's answers as text, and the log
// events a script subscribes to.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class ApplicationProbe
    {
        static string Outcome(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string Quit(bool cancel)
        {
            return Outcome(() => { Application.Quit(); if (cancel) Application.CancelQuit(); return "returned"; });
        }

        public static string Streaming(int index, string name)
        {
            return Outcome(() => Application.GetStreamProgressForLevel(index) + " " + Application.CanStreamedLevelBeLoaded(index) +
                " " + Application.GetStreamProgressForLevel(name) + " " + Application.CanStreamedLevelBeLoaded(name) +
                " " + Application.streamedBytes);
        }

        public static string Identity()
        {
            return Outcome(() => String.Join("|", new string[] {
                Application.productName, Application.companyName, Application.version, Application.cloudProjectId,
                Application.buildGUID, ((int)Application.platform).ToString(), Application.isWebPlayer.ToString(),
                Application.isEditor.ToString(), Application.runInBackground.ToString(), Application.submitAnalytics.ToString(),
                Application.isFocused.ToString(), Application.dataPath, Application.srcValue, Application.absoluteURL,
                Application.identifier, Application.installerName, Application.webSecurityHostUrl,
                ((int)Application.installMode).ToString(), ((int)Application.sandboxType).ToString(),
                ((int)Application.internetReachability).ToString(), Application.moxelVersion }));
        }

        public static string SetRunInBackground(bool run)
        {
            return Outcome(() => { Application.runInBackground = run; return Application.runInBackground.ToString(); });
        }

        // Sets the tags (null for a null array) and reads them back, '|'-separated with their count.
        public static string RoundTripTags(string joined)
        {
            return Outcome(() =>
            {
                Application.buildTags = joined == null ? null : joined.Split(',');
                string[] tags = Application.buildTags;
                return tags.Length + ":" + String.Join("|", tags);
            });
        }

        public static string FrameRateAndTraces(int rate, int traceType)
        {
            return Outcome(() =>
            {
                Application.targetFrameRate = rate;
                StackTraceLogType errorBefore = Application.GetStackTraceLogType(LogType.Error);
                Application.stackTraceLogType = (StackTraceLogType)traceType;
                return Application.targetFrameRate + " " + (int)Application.stackTraceLogType + " " +
                    (int)Application.GetStackTraceLogType(LogType.Log) + " " +
                    (Application.GetStackTraceLogType(LogType.Error) == errorBefore);
            });
        }

        public static string Authorization()
        {
            return Outcome(() =>
            {
                AsyncOperation operation = Application.RequestUserAuthorization(UserAuthorization.WebCam);
                return operation.isDone + " " + operation.progress + " " + Application.HasUserAuthorization(UserAuthorization.Microphone);
            });
        }

        static List<string> s_Received = new List<string>();

        static void OnLog(string condition, string stackTrace, LogType type)
        {
            s_Received.Add(type + ":" + condition);
        }

        // Subscribes twice, logs, unsubscribes once, logs, unsubscribes again, logs: what arrived.
        public static string LogEvents()
        {
            return Outcome(() =>
            {
                s_Received.Clear();
                Application.logMessageReceived += OnLog;
                Application.logMessageReceived += OnLog;
                Debug.LogWarning("first");
                Application.logMessageReceived -= OnLog;
                Debug.Log("second");
                Application.logMessageReceived -= OnLog;
                Debug.Log("third");
                return String.Join(",", s_Received.ToArray());
            });
        }

        public static string ExternalCallAndUnload()
        {
            return Outcome(() => { Application.ExternalCall("alert", 1); Application.Unload(); return "returned"; });
        }
    }
}
