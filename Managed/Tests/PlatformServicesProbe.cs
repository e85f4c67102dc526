// Script side of the platform-service binding tests: reads the system information, opens URLs and
// the log file, and uses the clipboard the way scripts do, reporting what came back as text.
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class PlatformServicesProbe
    {
        public static string SystemInformation()
        {
            return string.Join("|", new string[] {
                SystemInfo.deviceUniqueIdentifier, SystemInfo.deviceName, SystemInfo.deviceModel,
                SystemInfo.operatingSystem, SystemInfo.processorType,
                SystemInfo.processorFrequency.ToString(), SystemInfo.processorCount.ToString(),
                SystemInfo.systemMemorySize.ToString(), ((int)Application.systemLanguage).ToString() });
        }

        public static string OpenURL(string url)
        {
            try
            {
                Application.OpenURL(url);
                return "returned";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string OpenConsoleFile()
        {
            Debug.OpenConsoleFile();
            return "returned";
        }

        // Stores the text in the clipboard and reads it back; "null" for a null answer.
        public static string ClipboardRoundTrip(string text)
        {
            GUIUtility.systemCopyBuffer = text;
            string back = GUIUtility.systemCopyBuffer;
            return back == null ? "null" : back;
        }
    }
}
