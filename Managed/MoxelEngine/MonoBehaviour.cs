// The base class of script components. The engine creates an instance of the script class for
// every script component and binds it to the native component before the constructor runs.
using System.Collections;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class MonoBehaviour : Behaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();

        // Whether the immediate-mode GUI lays out this behaviour's OnGUI.
        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern string GetScriptClassName();

        // Runs the enumerator as a coroutine: its first step at once, the next ones as its yields
        // say. The Coroutine comes back while it still runs, null once it finished.
        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return StartCoroutine_Auto_Internal(routine);
        }

        // Calls the method of that name (with the value as its argument, when given) and runs the
        // enumerator it returns.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine(string methodName, object value);

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }

        public void StopCoroutine(IEnumerator routine)
        {
            StopCoroutineViaEnumerator_Auto(routine);
        }

        public void StopCoroutine(Coroutine routine)
        {
            StopCoroutine_Auto(routine);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAllCoroutines();

        // Calls the method of that name after time seconds; InvokeRepeating then again every
        // repeatRate seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Invoke(string methodName, float time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InvokeRepeating(string methodName, float time, float repeatRate);

        public void CancelInvoke()
        {
            Internal_CancelInvokeAll();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CancelInvoke(string methodName);

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsInvoking(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_CancelInvokeAll();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsInvokingAll();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Coroutine StartCoroutine_Auto_Internal(IEnumerator routine);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void StopCoroutineViaEnumerator_Auto(IEnumerator routine);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void StopCoroutine_Auto(Coroutine routine);
    }
}
