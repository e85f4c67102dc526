// Script classes for the tests of invokes, script messages, destruction from scripts and
// component queries. They record in the CallbackLog what they were called with.
using System;
using System.Collections.Generic;
using System.Text;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public class InvokeProbe : MonoBehaviour
    {
        void Ping() { CallbackLog.Add("ping"); }
        void Pong() { CallbackLog.Add("pong"); }

        void StartInvokes()
        {
            Invoke("Ping", 0.03f);
            InvokeRepeating("Pong", 0.0f, 0.05f);
        }

        void CancelPong() { CancelInvoke("Pong"); }
        void CancelAll() { CancelInvoke(); }
        void ReportInvoking()
        {
            CallbackLog.Add("ping:" + IsInvoking("Ping") + " pong:" + IsInvoking("Pong") + " any:" + IsInvoking());
        }

        void TryRate(float rate)
        {
            try
            {
                InvokeRepeating("Ping", 10.0f, rate);
                CallbackLog.Add("queued");
            }
            catch (MoxelException exception)
            {
                CallbackLog.Add(exception.Message);
            }
        }
        void RateAtTheLimit() { TryRate(0.00001f); }
        void RateZero() { TryRate(0.0f); }
        void RateAboveTheLimit() { TryRate(0.0001f); }
        void RateNotANumber() { TryRate(float.NaN); }
    }

    public class HearingProbe : MonoBehaviour
    {
        void Hear(int value) { CallbackLog.Add("int" + value); }
    }

    public class FloatHearingProbe : MonoBehaviour
    {
        // Whole numbers only: formatting a float needs a native library the tests do not ship.
        void Hear(float value) { CallbackLog.Add("float" + (int)value + (value == (int)value ? "" : "+")); }
    }

    public class TwoParameterHearingProbe : MonoBehaviour
    {
        void Hear(int a, int b) { CallbackLog.Add("two"); }
    }

    // Destroys its own game object when it hears.
    public class DestroyingHearingProbe : MonoBehaviour
    {
        void Hear(int value)
        {
            CallbackLog.Add("destroying");
            DestroyImmediate(gameObject);
        }
    }

    // Two methods whose names hash alike.
    public class HashTwinsProbe : MonoBehaviour
    {
        void M80580() { CallbackLog.Add("first"); }
        void M278083() { CallbackLog.Add("second"); }
    }

    public class MessageSenderProbe : MonoBehaviour
    {
        void SendIt() { gameObject.SendMessage("Hear", 5); }
        void BroadcastIt() { gameObject.BroadcastMessage("Hear", 6); }
        void SendUpwardsIt() { gameObject.SendMessageUpwards("Hear", 7, SendMessageOptions.DontRequireReceiver); }
    }

    public class DestroyingProbe : MonoBehaviour
    {
        void Update() { CallbackLog.Add("update"); }
        void OnDestroy() { CallbackLog.Add("destroyed"); }
        void DestroySelf() { Destroy(this); }
        void DestroySelfLater() { Destroy(this, 0.05f); }
        void DestroyGameObject() { Destroy(gameObject); }
        void DestroyImmediately() { DestroyImmediate(this); }
    }

    public interface IQueryTag
    {
    }

    public class QueryTag : MonoBehaviour, IQueryTag
    {
    }

    public class DerivedQueryTag : QueryTag
    {
    }

    public static class ComponentQueryScenario
    {
        static List<QueryTag> s_List = new List<QueryTag>(8);

        static string Counts(GameObject root, GameObject leaf)
        {
            var text = new StringBuilder();
            text.Append("self:" + root.GetComponents<QueryTag>().Length);
            text.Append(" children:" + root.GetComponentsInChildren<QueryTag>(false).Length);
            text.Append(" childrenAll:" + root.GetComponentsInChildren<QueryTag>(true).Length);
            text.Append(" interface:" + root.GetComponentsInChildren<IQueryTag>(true).Length);
            text.Append(" derived:" + root.GetComponentsInChildren<DerivedQueryTag>(true).Length);
            text.Append(" scripts:" + root.GetComponentsInChildren<MonoBehaviour>(true).Length);
            text.Append(" transforms:" + root.GetComponentsInChildren<Transform>(true).Length);
            text.Append(" parents:" + leaf.GetComponentsInParent<QueryTag>(false).Length);
            text.Append(" parentsAll:" + leaf.GetComponentsInParent<QueryTag>(true).Length);
            text.Append(" inParent:" + (leaf.GetComponentInParent<DerivedQueryTag>() != null));
            text.Append(" inChildren:" + (root.GetComponentInChildren<DerivedQueryTag>(false) != null));
            text.Append(" one:" + (root.GetComponent<IQueryTag>() is QueryTag));
            text.Append(" untyped:" + root.GetComponents(typeof(QueryTag)).GetType().GetElementType().Name);
            return text.ToString();
        }

        // Fills the list twice: its array stays while large enough, and every fill changes the
        // list's version, which ends an enumeration begun before.
        static string FillList(GameObject root)
        {
            var text = new StringBuilder();
            s_List.Clear();
            int capacity = s_List.Capacity;
            List<QueryTag>.Enumerator walk = s_List.GetEnumerator();
            root.GetComponentsInChildren<QueryTag>(true, s_List);
            text.Append("count:" + s_List.Count + " kept:" + (s_List.Capacity == capacity));
            try
            {
                walk.MoveNext();
                text.Append(" version:same");
            }
            catch (InvalidOperationException)
            {
                text.Append(" version:changed");
            }
            foreach (QueryTag tag in s_List)
                text.Append(tag == null ? " null" : " tag");
            var small = new List<QueryTag>(1);
            root.GetComponentsInChildren<QueryTag>(true, small);
            text.Append(" small:" + small.Count + "/" + small.Capacity);
            GC.Collect();
            text.Append(" afterCollect:" + (s_List[0] != null && small[small.Count - 1] != null));
            return text.ToString();
        }

        static string NullType(GameObject root)
        {
            try
            {
                root.GetComponent((Type)null);
                return "no exception";
            }
            catch (ArgumentException exception)
            {
                return exception.Message;
            }
        }
    }
}
