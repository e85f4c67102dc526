// The game's small persistent settings: integers, floats and strings under string keys, kept by
// the engine in the player-prefs file. Save writes them; the player also saves when it quits.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class PlayerPrefs
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool TrySetInt(string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool TrySetFloat(string key, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool TrySetSetString(string key, string value);

        public static void SetInt(string key, int value) { TrySetInt(key, value); }
        public static void SetFloat(string key, float value) { TrySetFloat(key, value); }
        public static void SetString(string key, string value) { TrySetSetString(key, value); }

        // The stored value when the key holds one of that type, else the default.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetInt(string key, int defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetFloat(string key, float defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetString(string key, string defaultValue);

        public static int GetInt(string key) { return GetInt(key, 0); }
        public static float GetFloat(string key) { return GetFloat(key, 0.0f); }
        public static string GetString(string key) { return GetString(key, ""); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteAll();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Save();
    }
}
