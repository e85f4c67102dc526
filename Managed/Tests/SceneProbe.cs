// Script side of the scene binding tests: the scene API called as scripts call it, each result as
// text (scenes by handle) or the exception caught.
using System;
using System.Collections.Generic;
using System.Reflection;
using MoxelEngine;
using MoxelEngine.SceneManagement;

namespace MoxelEngine.Tests
{
    public static class SceneProbe
    {
        static unsafe Scene Of(int handle)
        {
            Scene scene = new Scene();
            *(int*)&scene = handle;
            return scene;
        }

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

        static string Text(string value)
        {
            return value == null ? "null" : "'" + value + "'";
        }

        // "valid name path buildIndex state loaded rootCount dirty guid".
        public static string Describe(int handle)
        {
            return Outcome(() =>
            {
                Scene s = Of(handle);
                // The loading state and the GUID are the engine assembly's own.
                BindingFlags flags = BindingFlags.Instance | BindingFlags.NonPublic;
                object state = typeof(Scene).GetProperty("loadingState", flags).GetValue(s, null);
                object guid = typeof(Scene).GetProperty("guid", flags).GetValue(s, null);
                return s.IsValid() + " " + Text(s.name) + " " + Text(s.path) + " " + s.buildIndex + " " +
                    Convert.ToInt32(state) + " " + s.isLoaded + " " + s.rootCount + " " + s.isDirty + " " + guid;
            });
        }

        public static string Create(string name)
        {
            return Outcome(() => SceneManager.CreateScene(name).handle.ToString());
        }

        public static string SetName(int handle, string name)
        {
            return Outcome(() => { Scene s = Of(handle); s.name = name; return "returned"; });
        }

        public static string Count()
        {
            return Outcome(() => SceneManager.sceneCount + " " + SceneManager.sceneCountInBuildSettings);
        }

        public static string At(int index)
        {
            return Outcome(() => SceneManager.GetSceneAt(index).handle.ToString());
        }

        public static string ByName(string name)
        {
            return Outcome(() => SceneManager.GetSceneByName(name).handle.ToString());
        }

        public static string ByPath(string path)
        {
            return Outcome(() => SceneManager.GetSceneByPath(path).handle.ToString());
        }

        public static string ByBuildIndex(int index)
        {
            return Outcome(() => SceneManager.GetSceneByBuildIndex(index).handle.ToString());
        }

        public static string Active()
        {
            return Outcome(() => SceneManager.GetActiveScene().handle.ToString());
        }

        public static string SetActive(int handle)
        {
            return Outcome(() => SceneManager.SetActiveScene(Of(handle)).ToString());
        }

#pragma warning disable 618
        public static string Unload(int handle)
        {
            return Outcome(() => SceneManager.UnloadScene(Of(handle)).ToString());
        }

        public static string UnloadByName(string name)
        {
            return Outcome(() => SceneManager.UnloadScene(name).ToString());
        }
#pragma warning restore 618

        public static string UnloadAsyncByName(string name)
        {
            return Outcome(() => SceneManager.UnloadSceneAsync(name) == null ? "null" : "operation");
        }

        public static string Merge(int source, int destination)
        {
            return Outcome(() => { SceneManager.MergeScenes(Of(source), Of(destination)); return "returned"; });
        }

        public static string Move(GameObject go, int handle)
        {
            return Outcome(() => { SceneManager.MoveGameObjectToScene(go, Of(handle)); return "returned"; });
        }

        public static string LoadAsync(string name, int buildIndex)
        {
            return Outcome(() =>
            {
                AsyncOperation operation = name != null ? SceneManager.LoadSceneAsync(name) : SceneManager.LoadSceneAsync(buildIndex);
                return operation == null ? "null" : "operation";
            });
        }

        // The positions among a, b and c of the scene's roots, in root order.
        public static string RootOrder(int handle, GameObject a, GameObject b, GameObject c)
        {
            return Outcome(() =>
            {
                List<string> order = new List<string>();
                foreach (GameObject root in Of(handle).GetRootGameObjects())
                    order.Add(ReferenceEquals(root, a) ? "a" : ReferenceEquals(root, b) ? "b" : ReferenceEquals(root, c) ? "c" : "?");
                return String.Join(" ", order.ToArray());
            });
        }

        // Fills a list of five marked entries: "<count> <version change> <entries 3 and 4 kept>".
        public static string FillListInPlace(int handle, GameObject marker)
        {
            return Outcome(() =>
            {
                List<GameObject> list = new List<GameObject> { marker, marker, marker, marker, marker };
                FieldInfo versionField = typeof(List<GameObject>).GetField("_version", BindingFlags.Instance | BindingFlags.NonPublic);
                FieldInfo itemsField = typeof(List<GameObject>).GetField("_items", BindingFlags.Instance | BindingFlags.NonPublic);
                int before = (int)versionField.GetValue(list);
                Of(handle).GetRootGameObjects(list);
                GameObject[] items = (GameObject[])itemsField.GetValue(list);
                int after = (int)versionField.GetValue(list);
                return list.Count + " " + (after - before) + " " + (ReferenceEquals(items[3], marker) && ReferenceEquals(items[4], marker));
            });
        }

        public static string PathOfBuildIndex(int index)
        {
            return Outcome(() => Text(SceneUtility.GetScenePathByBuildIndex(index)));
        }

        public static string BuildIndexOfPath(string path)
        {
            return Outcome(() => SceneUtility.GetBuildIndexByScenePath(path).ToString());
        }
    }
}
