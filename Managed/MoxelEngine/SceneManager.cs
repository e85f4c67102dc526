// Scenes as scripts see them: the Scene value (the engine's handle of one scene) and the static
// SceneManager, which lists, finds, loads, unloads, creates and merges scenes and raises the scene
// events the engine reports.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using MoxelEngine.Events;

namespace MoxelEngine.SceneManagement
{
    public enum LoadSceneMode
    {
        Single = 0,
        Additive = 1,
    }

    // A scene, named by the engine's handle; the default value (handle 0) names no scene, and the
    // handle of a scene that has been unloaded names none either.
    [StructLayout(LayoutKind.Sequential)]
    public struct Scene
    {
        int m_Handle;

        internal enum LoadingState
        {
            NotLoaded = 0,
            Loading = 1,
            Loaded = 2,
            Unloading = 3,
        }

        public int handle { get { return m_Handle; } }

        internal LoadingState loadingState { get { return (LoadingState)GetLoadingStateInternal(m_Handle); } }

        public bool IsValid()
        {
            return IsValidInternal(m_Handle);
        }

        public string path { get { return GetPathInternal(m_Handle); } }

        // Only a scene made at run time can be renamed.
        public string name
        {
            get { return GetNameInternal(m_Handle); }
            set { SetNameInternal(m_Handle, value); }
        }

        internal string guid { get { return GetGUIDInternal(m_Handle); } }

        public bool isLoaded { get { return GetIsLoadedInternal(m_Handle); } }

        // The scene's position in the build's scene list; -1 for scenes made at run time.
        public int buildIndex { get { return GetBuildIndexInternal(m_Handle); } }

        public bool isDirty { get { return GetIsDirtyInternal(m_Handle); } }

        public int rootCount { get { return GetRootCountInternal(m_Handle); } }

        public GameObject[] GetRootGameObjects()
        {
            List<GameObject> roots = new List<GameObject>(rootCount);
            GetRootGameObjects(roots);
            return roots.ToArray();
        }

        public void GetRootGameObjects(List<GameObject> rootGameObjects)
        {
            if (rootGameObjects == null)
                throw new ArgumentNullException("rootGameObjects");
            if (!IsValid())
                throw new ArgumentException("The scene is invalid.");
            if (!isLoaded)
                throw new ArgumentException("The scene is not loaded.");
            int count = rootCount;
            if (rootGameObjects.Capacity < count)
                rootGameObjects.Capacity = count;
            GetRootGameObjectsInternal(m_Handle, rootGameObjects);
        }

        public static bool operator ==(Scene lhs, Scene rhs)
        {
            return lhs.m_Handle == rhs.m_Handle;
        }

        public static bool operator !=(Scene lhs, Scene rhs)
        {
            return lhs.m_Handle != rhs.m_Handle;
        }

        public override int GetHashCode()
        {
            return m_Handle;
        }

        public override bool Equals(object other)
        {
            return other is Scene && m_Handle == ((Scene)other).m_Handle;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool IsValidInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string GetPathInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string GetNameInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetNameInternal(int sceneHandle, string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string GetGUIDInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetIsLoadedInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int GetLoadingStateInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetIsDirtyInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int GetBuildIndexInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int GetRootCountInternal(int sceneHandle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetRootGameObjectsInternal(int sceneHandle, object resultRootList);
    }

    public class SceneManager
    {
        public static event MoxelAction<Scene, LoadSceneMode> sceneLoaded;
        public static event MoxelAction<Scene> sceneUnloaded;
        public static event MoxelAction<Scene, Scene> activeSceneChanged;

        // The scenes loading, loaded or being unloaded (the DontDestroyOnLoad scene not counted).
        public static extern int sceneCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int sceneCountInBuildSettings
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Scene GetActiveScene()
        {
            Scene scene;
            INTERNAL_CALL_GetActiveScene(out scene);
            return scene;
        }

        // False for a scene that is still loading or unloading, or already active.
        public static bool SetActiveScene(Scene scene)
        {
            return INTERNAL_CALL_SetActiveScene(ref scene);
        }

        public static Scene GetSceneByPath(string scenePath)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneByPath(scenePath, out scene);
            return scene;
        }

        public static Scene GetSceneByName(string name)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneByName(name, out scene);
            return scene;
        }

        public static Scene GetSceneByBuildIndex(int buildIndex)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneByBuildIndex(buildIndex, out scene);
            return scene;
        }

        public static Scene GetSceneAt(int index)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneAt(index, out scene);
            return scene;
        }

        // Loads the scene by the next frame; Single replaces every other scene.
        public static void LoadScene(string sceneName, LoadSceneMode mode = LoadSceneMode.Single)
        {
            ReleaseUnwaited(LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, true));
        }

        public static void LoadScene(int sceneBuildIndex, LoadSceneMode mode = LoadSceneMode.Single)
        {
            ReleaseUnwaited(LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, true));
        }

        // Null when no such scene can be loaded (the reason is logged).
        public static AsyncOperation LoadSceneAsync(string sceneName, LoadSceneMode mode = LoadSceneMode.Single)
        {
            return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, false);
        }

        public static AsyncOperation LoadSceneAsync(int sceneBuildIndex, LoadSceneMode mode = LoadSceneMode.Single)
        {
            return LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, false);
        }

        // An empty, loaded scene that does not become active.
        public static Scene CreateScene(string sceneName)
        {
            Scene scene;
            INTERNAL_CALL_CreateScene(sceneName, out scene);
            return scene;
        }

        // Unloads at once; false when the scene may not be unloaded (the last loaded one, one still
        // loading, the DontDestroyOnLoad scene).
        [Obsolete("Use SceneManager.UnloadSceneAsync. This function is not safe to use during triggers and under other circumstances.")]
        public static bool UnloadScene(Scene scene)
        {
            return INTERNAL_CALL_UnloadSceneInternal(ref scene);
        }

        [Obsolete("Use SceneManager.UnloadSceneAsync. This function is not safe to use during triggers and under other circumstances.")]
        public static bool UnloadScene(int sceneBuildIndex)
        {
            bool success;
            UnloadSceneNameIndexInternal("", sceneBuildIndex, true, out success);
            return success;
        }

        [Obsolete("Use SceneManager.UnloadSceneAsync. This function is not safe to use during triggers and under other circumstances.")]
        public static bool UnloadScene(string sceneName)
        {
            bool success;
            UnloadSceneNameIndexInternal(sceneName, -1, true, out success);
            return success;
        }

        public static AsyncOperation UnloadSceneAsync(Scene scene)
        {
            return INTERNAL_CALL_UnloadSceneAsyncInternal(ref scene);
        }

        public static AsyncOperation UnloadSceneAsync(int sceneBuildIndex)
        {
            bool success;
            return UnloadSceneNameIndexInternal("", sceneBuildIndex, false, out success);
        }

        public static AsyncOperation UnloadSceneAsync(string sceneName)
        {
            bool success;
            return UnloadSceneNameIndexInternal(sceneName, -1, false, out success);
        }

        // Moves every root of the source scene into the destination, then unloads the source.
        public static void MergeScenes(Scene sourceScene, Scene destinationScene)
        {
            INTERNAL_CALL_MergeScenes(ref sourceScene, ref destinationScene);
        }

        public static void MoveGameObjectToScene(GameObject go, Scene scene)
        {
            INTERNAL_CALL_MoveGameObjectToScene(go, ref scene);
        }

        static void ReleaseUnwaited(AsyncOperation operation)
        {
            if (operation != null)
                operation.Release();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetActiveScene(out Scene value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_SetActiveScene(ref Scene scene);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetSceneByPath(string scenePath, out Scene value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetSceneByName(string name, out Scene value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetSceneByBuildIndex(int buildIndex, out Scene value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetSceneAt(int index, out Scene value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AsyncOperation LoadSceneAsyncNameIndexInternal(string sceneName, int sceneBuildIndex, bool isAdditive, bool mustCompleteNextFrame);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CreateScene(string sceneName, out Scene value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_UnloadSceneInternal(ref Scene scene);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AsyncOperation INTERNAL_CALL_UnloadSceneAsyncInternal(ref Scene scene);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AsyncOperation UnloadSceneNameIndexInternal(string sceneName, int sceneBuildIndex, bool immediately, out bool outSuccess);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_MergeScenes(ref Scene sourceScene, ref Scene destinationScene);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_MoveGameObjectToScene(GameObject go, ref Scene scene);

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

    // The build's scene list by index and by path, whether the scenes are loaded or not.
    public static class SceneUtility
    {
        // The empty string for an index outside the build.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetScenePathByBuildIndex(int buildIndex);

        // -1 for a scene the build does not list.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetBuildIndexByScenePath(string scenePath);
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
