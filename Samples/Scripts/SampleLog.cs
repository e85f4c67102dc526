// Every line the sample writes to the player's log starts with "[sample] ", so that a reader (or
// the end-to-end test) can pick the game's own lines out of the engine's.
using MoxelEngine;

namespace MoxelSample
{
    public static class SampleLog
    {
        public const string Prefix = "[sample] ";

        public static void Line(string text)
        {
            Debug.Log(Prefix + text);
        }

        public static void Error(string text)
        {
            Debug.LogError(Prefix + text);
        }
    }
}
