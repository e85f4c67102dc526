// Script classes of three execution orders that log their Awake, for the wake order of behaviours
// that come into being together.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    [DefaultExecutionOrder(-100)]
    public class EarlyAwakeProbe : MonoBehaviour
    {
        void Awake() { CallbackLog.Add("early"); }
    }

    public class DefaultAwakeProbe : MonoBehaviour
    {
        void Awake() { CallbackLog.Add("default"); }
    }

    [DefaultExecutionOrder(7)]
    public class LateAwakeProbe : MonoBehaviour
    {
        void Awake() { CallbackLog.Add("late"); }
    }
}
