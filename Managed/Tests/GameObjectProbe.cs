// Script side of the GameObject, Object, Component and MonoBehaviour binding tests: game objects
// made, searched, copied and destroyed from script, with what the script read back reported as
// text. Objects a probe makes are destroyed before it returns, unless the test destroys them over
// frames itself (Kept).
using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using System.Threading;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    // A script component that records what reaches it.
    public class BindingCounter : MonoBehaviour
    {
        public int value = 7;
        public int messages;

        void OnMessage(int amount) { messages += amount; }

        public IEnumerator Waits()
        {
            CallbackLog.Add("waits:" + name);
            yield return null;
            CallbackLog.Add("resumed:" + name);
        }

        IEnumerator WaitsWithValue(string text)
        {
            CallbackLog.Add("with:" + text);
            yield return null;
        }

        public IEnumerator EndsAtOnce()
        {
            CallbackLog.Add("ends");
            yield break;
        }

        void OnDisable() { CallbackLog.Add("OnDisable:" + name); }
        void OnDestroy() { CallbackLog.Add("OnDestroy:" + name); }
    }

    public class OtherBindingBehaviour : MonoBehaviour
    {
    }

    public static class GameObjectProbe
    {
        // Objects a test destroys over frames; the next probe reads them.
        static GameObject s_Kept;
        static BindingCounter s_KeptCounter;

        static GameObject Make(string name) { return BindingProbeSupport.Make(name); }
        static string Run(Func<string> body) { return BindingProbeSupport.Run(body); }
        static string Outcome(Action action) { return BindingProbeSupport.Outcome(action); }
        static string F(Vector3 v) { return BindingProbeSupport.F(v); }

        public static string CreationNamesAndTransforms()
        {
            return Run(() => {
                GameObject hero = Make("hero");
                GameObject unnamed = new GameObject();
                BindingProbeSupport.Track(unnamed);
                StringBuilder text = new StringBuilder();
                text.Append(hero.name).Append('|').Append(unnamed.name).Append('|');
                hero.name = "renamed";
                text.Append(hero.name).Append('|');
                Transform t = hero.transform;
                text.Append(ReferenceEquals(t, hero.transform)).Append(' ');
                text.Append(ReferenceEquals(t.gameObject, hero)).Append(' ');
                text.Append(ReferenceEquals(t.transform, t)).Append(' ');
                text.Append(hero.activeSelf).Append(' ').Append(hero.activeInHierarchy).Append('|');
                text.Append(hero.ToString()).Append('|').Append(t.ToString()).Append('|').Append(t.name);
                return text.ToString();
            });
        }

        public static string ActiveStateFollowsTheParent()
        {
            return Run(() => {
                GameObject parent = Make("parent");
                GameObject child = Make("child");
                child.transform.SetParent(parent.transform, false);
                BindingCounter counter = child.AddComponent<BindingCounter>();
                counter.enabled = true;
                StringBuilder text = new StringBuilder();
                parent.SetActive(false);
                child.SetActive(true);
                text.Append(child.activeSelf).Append(' ').Append(child.activeInHierarchy).Append(' ');
                text.Append(counter.enabled).Append(' ').Append(counter.isActiveAndEnabled).Append(' ');
                parent.SetActive(true);
                text.Append(child.activeInHierarchy).Append(' ').Append(counter.isActiveAndEnabled).Append(' ');
                counter.enabled = false;
                text.Append(counter.enabled).Append(' ').Append(counter.isActiveAndEnabled).Append(' ');
                parent.SetActiveRecursively(false);
                text.Append(parent.activeSelf).Append(' ').Append(child.activeSelf);
                return text.ToString();
            });
        }

        public static string ComponentsAreAddedAndFound()
        {
            return Run(() => {
                GameObject go = Make("holder");
                StringBuilder text = new StringBuilder();
                BindingCounter counter = go.AddComponent<BindingCounter>();
                text.Append(counter != null).Append(' ');
                text.Append(ReferenceEquals(go.GetComponent<BindingCounter>(), counter)).Append(' ');
                text.Append(ReferenceEquals(counter.GetComponent<BindingCounter>(), counter)).Append(' ');
                text.Append(ReferenceEquals(go.GetComponent(typeof(Transform)), go.transform)).Append(' ');
                text.Append(ReferenceEquals(go.GetComponent<Component>(), go.transform)).Append(' ');
                text.Append(ReferenceEquals(go.GetComponent("Transform"), go.transform)).Append(' ');
                text.Append(ReferenceEquals(go.GetComponent("BindingCounter"), counter)).Append(' ');
                text.Append(ReferenceEquals(counter.GetComponent("MoxelEngine.Tests.BindingCounter"), counter)).Append(' ');
                text.Append(BindingProbeSupport.NameOf(go.GetComponent<OtherBindingBehaviour>())).Append(' ');
                text.Append(BindingProbeSupport.NameOf(go.GetComponent("NoSuchClass"))).Append(' ');
                text.Append(BindingProbeSupport.NameOf(go.GetComponent(""))).Append(' ');
                text.Append(go.GetComponents<Component>().Length).Append(' ');
                List<Component> list = new List<Component>();
                counter.GetComponents(typeof(Component), list);
                text.Append(list.Count).Append(' ');
                text.Append(BindingProbeSupport.NameOf(go.AddComponent(typeof(MonoBehaviour)))).Append(' ');
                text.Append(Outcome(() => go.GetComponent((Type)null))).Append(' ');
                text.Append(Outcome(() => counter.GetComponent((Type)null)));
                return text.ToString();
            });
        }

        // The fast paths clear the caller's slot and raise for a receiver whose engine object is gone.
        public static string FastPathsOnDestroyedReceivers()
        {
            GameObject go = new GameObject("gone");
            BindingCounter counter = go.AddComponent<BindingCounter>();
            Object.DestroyImmediate(go);
            StringBuilder text = new StringBuilder();
            Component slot = null;
            text.Append(Outcome(() => go.GetComponent<Transform>())).Append(' ');
            text.Append(Outcome(() => counter.GetComponent<Transform>())).Append(' ');
            text.Append(Outcome(() => { slot = counter.GetComponent(typeof(Transform)); })).Append(' ');
            text.Append(Outcome(() => { Transform t = counter.transform; })).Append(' ');
            text.Append(Outcome(() => { GameObject g = counter.gameObject; })).Append(' ');
            text.Append(Outcome(() => counter.SendMessage("OnMessage", 1))).Append(' ');
            text.Append(Outcome(() => go.SendMessage("OnMessage", 1))).Append(' ').Append(slot == null);
            return text.ToString();
        }

        public static string LayersAreKeptInRange()
        {
            return Run(() => {
                GameObject go = Make("layered");
                StringBuilder text = new StringBuilder();
                go.layer = 31;
                text.Append(go.layer).Append(' ');
                go.layer = 32;
                text.Append(go.layer).Append(' ');
                go.layer = -1;
                text.Append(go.layer).Append(' ');
                go.isStatic = true;
                text.Append(go.isStatic);
                return text.ToString();
            });
        }

        public static string FindByPathAmongActiveObjects()
        {
            return Run(() => {
                GameObject hero = Make("findHero");
                GameObject child = Make("findChild");
                child.transform.SetParent(hero.transform, false);
                GameObject asleep = Make("findAsleep");
                asleep.SetActive(false);
                StringBuilder text = new StringBuilder();
                foreach (string path in new[] {"findHero", "/findHero", "findHero/findChild", "/findChild", "findChild",
                                               "findHeroX", "findHer", "", "/", null, "findAsleep"})
                    text.Append(BindingProbeSupport.NameOf(GameObject.Find(path))).Append(' ');
                return text.ToString().TrimEnd();
            });
        }

        public static string MessagesReachActiveScripts()
        {
            return Run(() => {
                GameObject parent = Make("sender");
                GameObject child = Make("receiver");
                child.transform.SetParent(parent.transform, false);
                BindingCounter up = parent.AddComponent<BindingCounter>();
                BindingCounter down = child.AddComponent<BindingCounter>();
                StringBuilder text = new StringBuilder();
                parent.BroadcastMessage("OnMessage", 1);
                text.Append(up.messages).Append(down.messages).Append(' ');
                down.SendMessageUpwards("OnMessage", 10);
                text.Append(up.messages).Append(' ').Append(down.messages).Append(' ');
                down.SendMessage("OnMessage", 100, SendMessageOptions.RequireReceiver);
                down.SendMessage("NoSuchMethod", 1, SendMessageOptions.RequireReceiver);
                text.Append(down.messages).Append(' ');
                child.SetActive(false);
                child.SendMessage("OnMessage", 1000);
                text.Append(down.messages);
                return text.ToString();
            });
        }

        // Copies are named "(Clone)", keep the hierarchy and the scripts' fields, and are placed as
        // asked.
        public static string InstantiateCopiesHierarchies()
        {
            return Run(() => {
                GameObject template = Make("tmpl");
                GameObject part = Make("part");
                part.transform.SetParent(template.transform, false);
                part.transform.localPosition = new Vector3(0, 1, 0);
                BindingCounter counter = template.AddComponent<BindingCounter>();
                counter.value = 42;
                StringBuilder text = new StringBuilder();

                GameObject copy = Object.Instantiate(template);
                BindingProbeSupport.Track(copy);
                BindingCounter copied = copy.GetComponent<BindingCounter>();
                text.Append(copy.name).Append(' ').Append(copy.transform.childCount).Append(' ');
                text.Append(copy.transform.GetChild(0).name).Append(' ').Append(copied != null).Append(' ');
                text.Append(ReferenceEquals(copied, counter)).Append(' ');

                GameObject second = Object.Instantiate(copy);
                BindingProbeSupport.Track(second);
                text.Append(second.name).Append(' ');

                BindingCounter fromComponent = Object.Instantiate(counter);
                BindingProbeSupport.Track(fromComponent.gameObject);
                text.Append(fromComponent.gameObject.name).Append(' ').Append(fromComponent.GetType().Name).Append(' ');

                GameObject placed = Object.Instantiate(template, new Vector3(3, 0, 0), BindingProbeSupport.Q(0, 0, 0, 1));
                BindingProbeSupport.Track(placed);
                text.Append(F(placed.transform.position)).Append(' ').Append(F(placed.transform.GetChild(0).position)).Append(' ');

                GameObject holder = Make("holder");
                holder.transform.position = new Vector3(0, 10, 0);
                template.transform.position = new Vector3(1, 0, 0);
                GameObject local = Object.Instantiate(template, holder.transform);
                GameObject world = Object.Instantiate(template, holder.transform, true);
                GameObject at = Object.Instantiate(template, new Vector3(5, 5, 5), BindingProbeSupport.Q(0, 0, 0, 1),
                                                   holder.transform);
                text.Append(F(local.transform.position)).Append(' ').Append(F(world.transform.position)).Append(' ');
                text.Append(F(at.transform.position)).Append(' ').Append(holder.transform.childCount).Append(' ');
                text.Append(Outcome(() => Object.Instantiate((Object)null))).Append(' ');
                text.Append(Outcome(() => Object.Instantiate(template, BindingProbeSupport.DestroyedTransform())));
                return text.ToString();
            });
        }

        // Destroy is deferred: the object answers until the delayed calls run, its behaviours
        // already switched off.
        public static string DestroyLeavesTheObjectUntilTheDelayedCalls()
        {
            s_Kept = new GameObject("doomed");
            s_KeptCounter = s_Kept.AddComponent<BindingCounter>();
            s_KeptCounter.enabled = true;
            Object.Destroy(s_Kept);
            string text = s_Kept.name + " " + s_KeptCounter.enabled + " " + Outcome(() => Object.Destroy(null)) + " " +
                          Outcome(() => Object.DestroyImmediate(null)) + " " +
                          Outcome(() => Object.DestroyObject(null, 1));
            return text;
        }

        public static string DestroyedObjectsRead()
        {
            string text = Outcome(() => { string n = s_Kept.name; }) + " " + s_Kept.ToString() + " " +
                          Outcome(() => Object.Destroy(s_Kept)) + " " + Outcome(() => { bool e = s_KeptCounter.enabled; });
            s_Kept = null;
            s_KeptCounter = null;
            return text;
        }

        public static string DestroyWithADelayWaits(float delay)
        {
            s_Kept = new GameObject("later");
            s_KeptCounter = s_Kept.AddComponent<BindingCounter>();
            s_KeptCounter.enabled = true;
            Object.Destroy(s_KeptCounter, delay);
            return s_KeptCounter.enabled.ToString();
        }

        public static string KeptCounterState()
        {
            return Outcome(() => { bool e = s_KeptCounter.enabled; }) == "returned" ? "alive" : "gone";
        }

        public static string DestroyKept()
        {
            Object.DestroyImmediate(s_Kept);
            s_Kept = null;
            s_KeptCounter = null;
            return "done";
        }

        public static string HideFlagsKeepSevenBits()
        {
            return Run(() => {
                GameObject go = Make("hidden");
                BindingCounter counter = go.AddComponent<BindingCounter>();
                go.hideFlags = (HideFlags)255;
                string text = ((int)go.hideFlags) + " " + ((int)counter.hideFlags) + " ";
                go.hideFlags = HideFlags.None;
                return text + ((int)go.hideFlags);
            });
        }

        // Hide flag 64 forbids destruction now.
        public static string UndestroyableObjectsSurvive()
        {
            return Run(() => {
                GameObject go = Make("guarded");
                go.hideFlags = (HideFlags)64;
                Object.DestroyImmediate(go);
                string text = go.name + " ";
                go.hideFlags = HideFlags.None;
                return text + go.name;
            });
        }

        public static string FindObjectsOfTypeSkipsInactiveObjects()
        {
            return Run(() => {
                GameObject awake = Make("awake");
                GameObject asleep = Make("asleep");
                awake.AddComponent<BindingCounter>();
                asleep.AddComponent<BindingCounter>();
                asleep.SetActive(false);
                StringBuilder text = new StringBuilder();
                BindingCounter[] found = Object.FindObjectsOfType<BindingCounter>();
                foreach (BindingCounter c in found)
                    text.Append(c.name).Append(' ');
                text.Append(Object.FindObjectsOfTypeIncludingAssets(typeof(BindingCounter)).Length).Append(' ');
                text.Append(Object.FindSceneObjectsOfType(typeof(BindingCounter)).Length).Append(' ');
                text.Append(Object.FindObjectsOfType(typeof(string)) == null);
                return text.ToString();
            });
        }

        public static string MainThreadCheck()
        {
            string onMain = Outcome(() => BindingProbeSupport.CallInternal(typeof(Object), null, "EnsureRunningOnMainThread"));
            string onWorker = null;
            Thread worker = new Thread(() => {
                onWorker = Outcome(() => BindingProbeSupport.CallInternal(typeof(Object), null, "EnsureRunningOnMainThread"));
            });
            worker.Start();
            worker.Join();
            return onMain + " " + onWorker;
        }

        public static string InstanceIDQueries(int liveID)
        {
            object offset = BindingProbeSupport.CallInternal(typeof(Object), null, "GetOffsetOfInstanceIDInCPlusPlusObject");
            object none = BindingProbeSupport.CallInternal(typeof(Object), null, "DoesObjectWithInstanceIDExist", 0);
            object unused = BindingProbeSupport.CallInternal(typeof(Object), null, "DoesObjectWithInstanceIDExist", 123456789);
            object live = BindingProbeSupport.CallInternal(typeof(Object), null, "DoesObjectWithInstanceIDExist", liveID);
            return offset + " " + none + " " + unused + " " + live;
        }

        static string Names(GameObject[] found)
        {
            StringBuilder text = new StringBuilder();
            foreach (GameObject go in found)
                text.Append(text.Length > 0 ? "," : "").Append(go.name);
            return text.ToString();
        }

        // Tags by name: the tagged active objects oldest first, the errors of bad names, and the
        // name checked before the receiver.
        public static string TagsNameTheActiveObjects()
        {
            return Run(() => {
                GameObject p1 = Make("p1");
                GameObject p2 = Make("p2");
                GameObject asleep = Make("asleep");
                StringBuilder text = new StringBuilder();
                text.Append(p1.tag).Append(' ').Append(p1.CompareTag("Untagged")).Append('|');
                p1.tag = "Player";
                p2.tag = "Player";
                asleep.tag = "Player";
                asleep.SetActive(false);
                text.Append(p1.tag).Append(' ').Append(p1.CompareTag("Player")).Append('|');
                text.Append(GameObject.FindGameObjectWithTag("Player").name).Append(' ');
                text.Append(Names(GameObject.FindGameObjectsWithTag("Player"))).Append('|');
                text.Append(BindingProbeSupport.NameOf(GameObject.FindWithTag("Untagged"))).Append(' ');
                text.Append(GameObject.FindGameObjectsWithTag("Untagged").Length).Append('|');
                text.Append(Outcome(() => GameObject.FindGameObjectWithTag(""))).Append(' ');
                text.Append(Outcome(() => GameObject.FindGameObjectsWithTag(null))).Append(' ');
                text.Append(Outcome(() => GameObject.FindGameObjectWithTag("NoSuch"))).Append('|');
                text.Append(p1.CompareTag("NoSuch")).Append(' ');
                p1.tag = "NoSuch";
                text.Append(p1.tag).Append('|');
                GameObject gone = new GameObject("gone");
                Object.DestroyImmediate(gone);
                text.Append(gone.CompareTag("NoSuch")).Append(' ');
                text.Append(Outcome(() => gone.CompareTag("Player"))).Append('|');
                // Setting a tag again moves the object behind the others of its list.
                p1.tag = "Player";
                text.Append(Names(GameObject.FindGameObjectsWithTag("Player")));
                return text.ToString();
            });
        }

        public static string CreatePrimitiveRefusesUnknownKinds()
        {
            return BindingProbeSupport.NameOf(GameObject.CreatePrimitive((PrimitiveType)6)) + " " +
                   BindingProbeSupport.NameOf(GameObject.CreatePrimitive((PrimitiveType)(-1)));
        }

        // The constructor's native binds the object under construction; without one it makes nothing.
        public static string CreationNeedsTheObjectUnderConstruction()
        {
            return Outcome(() => BindingProbeSupport.CallInternal(typeof(GameObject), null, "Internal_CreateGameObject",
                                                                 null, "orphan"));
        }

        // A component that belongs to no game object: the transform raises the engine exception,
        // the lookups and messages a null reference.
        public static string DetachedComponentCalls(Component detached)
        {
            StringBuilder text = new StringBuilder();
            text.Append(BindingProbeSupport.NameOf(detached.gameObject)).Append(';');
            text.Append(Outcome(() => { Transform t = detached.transform; })).Append(';');
            text.Append(Outcome(() => detached.GetComponent<Transform>())).Append(';');
            text.Append(Outcome(() => detached.GetComponent("Transform"))).Append(';');
            text.Append(Outcome(() => detached.GetComponents(typeof(Component), new List<Component>()))).Append(';');
            text.Append(Outcome(() => detached.SendMessage("OnMessage", 1))).Append(';');
            text.Append(Outcome(() => detached.BroadcastMessage("OnMessage")));
            return text.ToString();
        }

        // The caller's list keeps its longer array; the count is the number found.
        public static string ComponentListsAreReused()
        {
            return Run(() => {
                GameObject go = Make("lists");
                BindingCounter counter = go.AddComponent<BindingCounter>();
                List<Component> list = new List<Component>(16);
                list.Add(null);
                list.Add(null);
                list.Add(null);
                counter.GetComponents(typeof(Component), list);
                string text = list.Count + " " + list.Capacity + " " + (list[0] == (Component)go.transform) + " ";
                List<BindingCounter> none = new List<BindingCounter>();
                none.Add(counter);
                go.GetComponents<BindingCounter>(none);
                List<OtherBindingBehaviour> empty = new List<OtherBindingBehaviour>();
                empty.Add(null);
                counter.GetComponents<OtherBindingBehaviour>(empty);
                return text + none.Count + " " + empty.Count;
            });
        }

        public static string DontDestroyOnLoadTakesRoots()
        {
            return Run(() => {
                GameObject root = Make("survivor");
                GameObject child = Make("survivorChild");
                child.transform.SetParent(root.transform, false);
                Object.DontDestroyOnLoad(child);
                string before = root.scene.handle + " " + child.scene.handle;
                Object.DontDestroyOnLoad(root.transform);
                Object.DontDestroyOnLoad(null);
                return before + "|" + root.scene.handle + " " + child.scene.handle;
            });
        }
    }
}
