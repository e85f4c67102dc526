// The scene events scripts subscribe to; the engine raises them when scenes load, unload and
// become active.
using System;
using System.Runtime.InteropServices;
using MoxelEngine.Events;

namespace MoxelEngine.SceneManagement
{
    public enum LoadSceneMode
    {
        Single = 0,
        Additive = 1,
    }

    // A loaded scene, named by the engine's handle.
    [StructLayout(LayoutKind.Sequential)]
    public struct Scene
    {
        int m_Handle;

        public int handle { get { return m_Handle; } }
    }

    public class SceneManager
    {
        public static event MoxelAction<Scene, LoadSceneMode> sceneLoaded;
        public static event MoxelAction<Scene> sceneUnloaded;
        public static event MoxelAction<Scene, Scene> activeSceneChanged;

        static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
        {
            if (sceneLoaded != null)
                sceneLoaded(scene, mode);
        }

        static void Internal_SceneUnloaded(Scene scene)
        {
            if (sceneUnloaded != null)
                sceneUnloaded(scene);
        }

        static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
        {
            if (activeSceneChanged != null)
                activeSceneChanged(previousActiveScene, newActiveScene);
        }
    }
}

namespace MoxelEngine.Events
{
    public delegate void MoxelAction<T0>(T0 arg0);
    public delegate void MoxelAction<T0, T1>(T0 arg0, T1 arg1);

    // The base of the events scripts declare as fields; the engine recognises them by this class.
    [Serializable]
    public abstract class MoxelEventBase
    {
    }
}
