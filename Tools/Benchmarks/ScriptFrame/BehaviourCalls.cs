// The scripts of the behaviour-call benchmarks: an empty Update, and a coroutine that yields null
// every frame, with the same iterator for the bare anchor that steps it without the engine; and
// loops of single component queries beside the same loop over a bare internal call.
using System.Collections;
using System.Runtime.CompilerServices;
using MoxelEngine;

namespace MoxelBench
{
    public class EmptyUpdate : MonoBehaviour
    {
        void Update() {}
    }

    public class YieldNullLoop : MonoBehaviour
    {
        void Start() { StartCoroutine(Loop()); }

        public static IEnumerator Loop()
        {
            while (true)
                yield return null;
        }
    }

    public static class ComponentQueryLoops
    {
        public static int EngineType(GameObject go, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)go.GetComponent<Transform>() != null ? 1 : 0;
            return found;
        }

        public static int ScriptClass(GameObject go, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)go.GetComponent<EmptyUpdate>() != null ? 1 : 0;
            return found;
        }

        // The floor of a query: one internal call that hands back a component the native side
        // keeps, registered straight with the runtime.
        public static int Bare(GameObject go, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)BareLookup(go) != null ? 1 : 0;
            return found;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Component BareLookup(GameObject go);
    }
}
