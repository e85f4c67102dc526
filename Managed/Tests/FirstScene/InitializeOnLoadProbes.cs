// Static methods a game lists to run around its first scene. Each one records that it ran through
// the test's internal call, so the test sees them in one line with the engine's own events.
using System;
using System.Runtime.CompilerServices;
using MoxelEngine.SceneManagement;

namespace FirstSceneProbes
{
    public static class Recorder
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Record(string text);
    }

    public class EngineHooks
    {
        static void Subscribe()
        {
            SceneManager.sceneLoaded += (scene, mode) => Recorder.Record("loaded " + (int)mode);
            SceneManager.sceneUnloaded += scene => Recorder.Record("unloaded");
            SceneManager.activeSceneChanged += (previous, next) =>
                Recorder.Record("active from " + (previous.handle == 0 ? "none" : "a scene"));
            Recorder.Record("engine before");
        }

        static void Throw()
        {
            throw new InvalidOperationException("listed method failed");
        }

        static void After()
        {
            Recorder.Record("engine after");
        }
    }

    public class HooksBase
    {
        static void Inherited()
        {
            Recorder.Record("inherited");
        }
    }

    public class GameHooks : HooksBase
    {
        static void Before()
        {
            Recorder.Record("game before");
        }

        static void After()
        {
            Recorder.Record("game after");
        }
    }
}
