// The running player as scripts see it: quitting, the build's scenes and tags, platform, build and
// product information, the standard folders, the command line, the target frame rate and the
// stack-trace types. Partial: each area adds its members in a file of its own.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public enum RuntimePlatform
    {
        OSXPlayer = 1,
        WindowsPlayer = 2,
        OSXWebPlayer = 3,
        OSXDashboardPlayer = 4,
        WindowsWebPlayer = 5,
        LinuxPlayer = 13,
    }

    public enum ApplicationInstallMode
    {
        Unknown = 0,
        Store = 1,
        DeveloperBuild = 2,
        Adhoc = 3,
        Enterprise = 4,
        Editor = 5,
    }

    public enum ApplicationSandboxType
    {
        Unknown = 0,
        NotSandboxed = 1,
        Sandboxed = 2,
        SandboxBroken = 3,
    }

    public enum StackTraceLogType
    {
        None = 0,
        ScriptOnly = 1,
        Full = 2,
    }

    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4,
    }

    public enum NetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2,
    }

    public enum UserAuthorization
    {
        WebCam = 1,
        Microphone = 2,
    }

    public sealed partial class Application
    {
        public delegate void AdvertisingIdentifierCallback(string advertisingId, bool trackingEnabled, string errorMsg);

        // Quits after the current frame; a script hearing OnApplicationQuit may cancel with CancelQuit.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        // Only some mobile platforms unload a running player; this one logs a warning.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Unload();

        // Whether a load is running or queued.
        public static extern bool isLoadingLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Every scene of the build is on disk: 1 for a scene of the build, 0 for other indices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevel(int levelIndex);

        public static float GetStreamProgressForLevel(string levelName)
        {
            return GetStreamProgressForLevelByName(levelName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float GetStreamProgressForLevelByName(string levelName);

        public static extern int streamedBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoaded(int levelIndex);

        public static bool CanStreamedLevelBeLoaded(string levelName)
        {
            return CanStreamedLevelBeLoadedByName(levelName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        public static extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isFocused
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isEditor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isWebPlayer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern RuntimePlatform platform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The build's tags, a new array on every read; setting them changes the running player only.
        public static string[] buildTags
        {
            get { return GetBuildTags(); }
            set { SetBuildTags(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string[] GetBuildTags();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetBuildTags(string[] buildTags);

        public static extern string buildGUID
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the player was started with -batchmode.
        public static extern bool isBatchmode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isTestRun
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isHumanControllingUs
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The command line: whether -name was given, and the value after it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool HasARGV(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string GetValueForARGV(string name);

        // Keeps a root game object (or a component's) across scene loads.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void DontDestroyOnLoad(Object target);

        // The player's data folder.
        public static extern string dataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string streamingAssetsPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string persistentDataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string temporaryCachePath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string srcValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string absoluteURL
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Web pages do not host this player: the call is only logged.
        public static void ExternalCall(string functionName, params object[] args)
        {
            Internal_ExternalCall(functionName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ExternalCall(string script);

        // The engine version this player was built from.
        public static extern string moxelVersion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The game's own version.
        public static extern string version
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string installerName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string identifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern ApplicationInstallMode installMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern ApplicationSandboxType sandboxType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string productName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string companyName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string cloudProjectId
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // False: this player has no advertising identifier, and the callback is never called.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback delegateMethod);

        public static extern bool webSecurityEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string webSecurityHostUrl
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // For crash-reporting tests: 0 ends the process with a segmentation fault, 1 logs a fatal error and goes on, 2 aborts.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void ForceCrash(int mode);

        // Frames per second the player paces itself to; -1 for no limit.
        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The stack-trace type of plain log entries.
        public static extern StackTraceLogType stackTraceLogType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern StackTraceLogType GetStackTraceLogType(LogType logType);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetStackTraceLogType(LogType logType, StackTraceLogType stackTraceType);

        public static extern ThreadPriority backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern NetworkReachability internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Granted at once: the operation returned is done.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation RequestUserAuthorization(UserAuthorization mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasUserAuthorization(UserAuthorization mode);

        public static extern bool submitAnalytics
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
