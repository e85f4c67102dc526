// Script classes for the coroutine tests. Each starts its coroutines from Start and records its
// steps in the CallbackLog beside its Update ("U") and LateUpdate ("L"), so the log shows where in
// the frame each step resumes. Methods the tests call by name trigger the stops.
using System;
using System.Collections;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public class FramePhaseProbe : MonoBehaviour
    {
        protected void Update() { CallbackLog.Add("U"); }
        protected void LateUpdate() { CallbackLog.Add("L"); }
    }

    public class YieldKindsProbe : FramePhaseProbe
    {
        void Start() { StartCoroutine(Kinds()); }

        IEnumerator Kinds()
        {
            CallbackLog.Add("c0");
            yield return null;
            CallbackLog.Add("null");
            yield return new WaitForEndOfFrame();
            CallbackLog.Add("endOfFrame");
            yield return new WaitForFixedUpdate();
            CallbackLog.Add("fixed");
            yield return new WaitForSeconds(0.05f);
            CallbackLog.Add("seconds");
        }
    }

    public class NestedProbe : FramePhaseProbe
    {
        static int s_Kind;

        static string SetKind(int kind)
        {
            s_Kind = kind;
            return "";
        }

        void Start()
        {
            if (s_Kind == 0)
                StartCoroutine(WaitForCoroutine());
            else if (s_Kind == 1)
                StartCoroutine(WaitForEnumerator());
            else
                StartCoroutine(WaitForFinished());
        }

        IEnumerator Inner()
        {
            CallbackLog.Add("i0");
            yield return null;
            CallbackLog.Add("i1");
        }

        IEnumerator WaitForCoroutine()
        {
            CallbackLog.Add("o0");
            yield return StartCoroutine(Inner());
            CallbackLog.Add("o1");
        }

        IEnumerator WaitForEnumerator()
        {
            CallbackLog.Add("o0");
            yield return Inner();
            CallbackLog.Add("o1");
        }

        IEnumerator Quick()
        {
            yield return null;
            CallbackLog.Add("q1");
        }

        IEnumerator WaitForFinished()
        {
            Coroutine quick = StartCoroutine(Quick());
            CallbackLog.Add(quick == null ? "null" : "running");
            // Once nothing was yielded, the coroutine is over within StartCoroutine.
            CallbackLog.Add(StartCoroutine(Nothing()) == null ? "over" : "running");
            yield return null;
            CallbackLog.Add("a1");
            yield return quick;
            CallbackLog.Add("a2");
        }

        IEnumerator Nothing()
        {
            CallbackLog.Add("n0");
            yield break;
        }
    }

    public class SecondWaiterProbe : MonoBehaviour
    {
        void Start()
        {
            Coroutine slow = StartCoroutine(Slow());
            StartCoroutine(Waiter("w1", slow));
            StartCoroutine(Waiter("w2", slow));
        }

        IEnumerator Slow()
        {
            yield return null;
            CallbackLog.Add("slow");
        }

        IEnumerator Waiter(string name, Coroutine awaited)
        {
            CallbackLog.Add(name + "0");
            yield return awaited;
            CallbackLog.Add(name + "1");
        }
    }

    public class StoppingProbe : MonoBehaviour
    {
        IEnumerator m_Enumerator;
        Coroutine m_Record;

        void Start()
        {
            StartCoroutine("Named", "byName");
            m_Enumerator = Named("byEnumerator");
            StartCoroutine(m_Enumerator);
            m_Record = StartCoroutine(Named("byRecord"));
        }

        IEnumerator Named(string tag)
        {
            while (true)
            {
                CallbackLog.Add(tag);
                yield return null;
            }
        }

        void StopByName() { StopCoroutine("Named"); }
        void StopByEnumerator() { StopCoroutine(m_Enumerator); }
        void StopByRecord() { StopCoroutine(m_Record); }
        void StopAll() { StopAllCoroutines(); }
        void StartAgain() { Start(); }
    }

    public class RefusedStartProbe : MonoBehaviour
    {
        IEnumerator Counting()
        {
            CallbackLog.Add("counting");
            yield return null;
            CallbackLog.Add("counted");
        }

        void StartByEnumerator() { CallbackLog.Add(StartCoroutine(Counting()) == null ? "none" : "started"); }
        void StartByName() { CallbackLog.Add(StartCoroutine("Counting") == null ? "none" : "started"); }

        IEnumerator NotANumber()
        {
            CallbackLog.Add("nan0");
            yield return new WaitForSeconds(float.NaN);
            CallbackLog.Add("nan1");
        }

        void StartNotANumber() { StartCoroutine(NotANumber()); }

        IEnumerator Throwing()
        {
            CallbackLog.Add("t0");
            yield return null;
            throw new InvalidOperationException("step refused");
        }

        void StartThrowing() { StartCoroutine(Throwing()); }
    }

    // Many coroutines whose enumerators nothing but the engine holds, each counting its steps.
    public class CollectedEnumeratorsProbe : MonoBehaviour
    {
        public static int s_Steps;

        void Start()
        {
            for (int i = 0; i < 50; ++i)
                StartCoroutine(Count(i));
        }

        IEnumerator Count(int index)
        {
            byte[] garbage = new byte[256 + index];
            for (int step = 0; step < 4; ++step)
            {
                garbage[step] = (byte)step;
                ++s_Steps;
                yield return new byte[64];
            }
        }

        static string ResetSteps()
        {
            s_Steps = 0;
            return "";
        }
    }

    // Waits for an operation the test hands in, twice over.
    public class AsyncOperationProbe : MonoBehaviour
    {
        IEnumerator WaitFor(AsyncOperation operation)
        {
            CallbackLog.Add("a0");
            yield return operation;
            CallbackLog.Add("a1");
        }

        IEnumerator AlsoWaitFor(AsyncOperation operation)
        {
            CallbackLog.Add("b0");
            yield return operation;
            CallbackLog.Add("b1");
        }
    }
}
