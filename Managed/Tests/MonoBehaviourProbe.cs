// Script side of the MonoBehaviour binding tests: coroutines started and stopped from script, the
// checks of the start and stop calls, and the behaviour's small properties. The behaviour lives
// across the frames the test runs until Finish destroys it.
using System;
using System.Collections;
using System.Text;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class MonoBehaviourProbe
    {
        static GameObject s_Host;
        static BindingCounter s_Counter;

        static string Outcome(Action action) { return BindingProbeSupport.Outcome(action); }

        public static string StartCoroutines()
        {
            s_Host = new GameObject("runner");
            s_Counter = s_Host.AddComponent<BindingCounter>();
            s_Counter.enabled = true;
            StringBuilder text = new StringBuilder();
            text.Append(s_Counter.StartCoroutine(s_Counter.Waits()) != null).Append(' ');
            text.Append(s_Counter.StartCoroutine(s_Counter.EndsAtOnce()) == null).Append(' ');
            text.Append(s_Counter.StartCoroutine("Waits") != null).Append(' ');
            text.Append(s_Counter.StartCoroutine("WaitsWithValue", "v") != null).Append(' ');
            text.Append(s_Counter.StartCoroutine("NoSuchCoroutine") == null);
            return text.ToString();
        }

        public static string StopCoroutines()
        {
            StringBuilder text = new StringBuilder();
            Coroutine handle = s_Counter.StartCoroutine(s_Counter.Waits());
            s_Counter.StopCoroutine(handle);
            IEnumerator routine = s_Counter.Waits();
            s_Counter.StartCoroutine(routine);
            s_Counter.StopCoroutine(routine);
            s_Counter.StartCoroutine("Waits");
            s_Counter.StopCoroutine("Waits");
            text.Append(Outcome(() => s_Counter.StopCoroutine((string)null))).Append(' ');
            text.Append(Outcome(() => s_Counter.StopCoroutine(""))).Append(' ');
            s_Counter.StartCoroutine(s_Counter.Waits());
            s_Counter.StopAllCoroutines();
            return text.ToString().TrimEnd();
        }

        // The pointer checks come before the self check, so they hold for a live behaviour.
        public static string NullArgumentsRaise()
        {
            StringBuilder text = new StringBuilder();
            text.Append(Outcome(() => s_Counter.StartCoroutine((IEnumerator)null))).Append(';');
            text.Append(Outcome(() => s_Counter.StartCoroutine((string)null))).Append(';');
            text.Append(Outcome(() => s_Counter.StartCoroutine(null, 5))).Append(';');
            text.Append(Outcome(() => s_Counter.StopCoroutine((IEnumerator)null))).Append(';');
            text.Append(Outcome(() => s_Counter.StopCoroutine((Coroutine)null)));
            return text.ToString();
        }

        public static string SmallProperties()
        {
            StringBuilder text = new StringBuilder();
            text.Append(s_Counter.useGUILayout).Append(' ');
            s_Counter.useGUILayout = false;
            text.Append(s_Counter.useGUILayout).Append(' ');
            text.Append(BindingProbeSupport.CallInternal(typeof(MonoBehaviour), s_Counter, "GetScriptClassName"));
            return text.ToString();
        }

        public static string InactiveObjectsStartNothing()
        {
            s_Host.SetActive(false);
            string text = (s_Counter.StartCoroutine(s_Counter.Waits()) == null) + " " +
                          (s_Counter.StartCoroutine("Waits") == null);
            s_Host.SetActive(true);
            return text;
        }

        public static string DestroyedBehaviourRaises()
        {
            GameObject go = new GameObject("gone");
            BindingCounter counter = go.AddComponent<BindingCounter>();
            Object.DestroyImmediate(go);
            StringBuilder text = new StringBuilder();
            Action[] calls = {
                () => counter.StartCoroutine(counter.EndsAtOnce()),
                () => counter.StartCoroutine("Waits"),
                () => counter.StopCoroutine("Waits"),
                () => counter.StopAllCoroutines(),
                () => counter.Invoke("Waits", 1),
                () => counter.IsInvoking(),
                () => { bool b = counter.useGUILayout; },
                () => { bool b = counter.enabled; },
                () => { bool b = counter.isActiveAndEnabled; },
                () => counter.enabled = true,
            };
            foreach (Action call in calls)
                text.Append(Outcome(call)).Append(';');
            return text.ToString();
        }

        public static string Finish()
        {
            Object.DestroyImmediate(s_Host);
            s_Host = null;
            s_Counter = null;
            return "done";
        }
    }
}
