// The scripts of the behaviour-call benchmarks: an empty Update, and a coroutine that yields null
// every frame, with the same iterator for the bare anchor that steps it without the engine.
using System.Collections;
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
}
