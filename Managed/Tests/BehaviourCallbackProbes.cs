// Script classes for the behaviour callback tests: each callback writes its name to one shared
// log that the tests read and empty, so the order of calls across behaviours shows.
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public class CallbackProbe : MonoBehaviour
    {
        void Awake() { CallbackLog.Add("Awake"); }
        void OnEnable() { CallbackLog.Add("OnEnable"); }
        void Start() { CallbackLog.Add("Start"); }
        void FixedUpdate() { CallbackLog.Add("FixedUpdate"); }
        void Update() { CallbackLog.Add("Update"); }
        void LateUpdate() { CallbackLog.Add("LateUpdate"); }
        void OnDisable() { CallbackLog.Add("OnDisable"); }
        void OnDestroy() { CallbackLog.Add("OnDestroy"); }
    }

    public class ThrowingAwakeProbe : MonoBehaviour
    {
        void Awake()
        {
            CallbackLog.Add("Awake");
            throw new InvalidOperationException("awake refused");
        }
        void OnEnable() { CallbackLog.Add("OnEnable"); }
        void Start() { CallbackLog.Add("Start"); }
        void Update() { CallbackLog.Add("Update"); }
        void OnDestroy() { CallbackLog.Add("OnDestroy"); }
    }

    // Runs before the default order and throws in every Update.
    [DefaultExecutionOrder(-5)]
    public class ThrowingUpdateProbe : MonoBehaviour
    {
        void Update()
        {
            CallbackLog.Add("throwing");
            throw new InvalidOperationException("update refused");
        }
    }

    [DefaultExecutionOrder(-5)]
    public class EarlyProbe : MonoBehaviour
    {
        void Update() { CallbackLog.Add("early"); }
    }

    [DefaultExecutionOrder(5)]
    public class LateOrderProbe : MonoBehaviour
    {
        void Update() { CallbackLog.Add("late"); }
    }

    public class DefaultOrderProbe : MonoBehaviour
    {
        void Update() { CallbackLog.Add("default"); }
    }

    public class SecondDefaultProbe : MonoBehaviour
    {
        void Update() { CallbackLog.Add("default2"); }
    }

    // Has no update of its own: Start comes from the first delayed-call pass.
    public class StartOnlyProbe : MonoBehaviour
    {
        void Start() { CallbackLog.Add("Start"); }
    }

    // Switches itself off in Awake, so OnEnable is not due.
    public class DisablingAwakeProbe : MonoBehaviour
    {
        void Awake()
        {
            CallbackLog.Add("Awake");
            enabled = false;
        }
        void OnEnable() { CallbackLog.Add("OnEnable"); }
        void Update() { CallbackLog.Add("Update"); }
    }

    // A scriptable object that records the callbacks it gets while it lives and as it is unloaded.
    public class UnloadRecordingScriptable : ScriptableObject
    {
        void OnEnable() { CallbackLog.Add("OnEnable"); }
        void OnDisable() { CallbackLog.Add("OnDisable"); }
        void OnDestroy() { CallbackLog.Add("OnDestroy"); }
    }

    // Scriptable objects made and unloaded the ways scripts do it.
    public static class ScriptableScenario
    {
        static ScriptableObject MadeWithNew() { return new UnloadRecordingScriptable(); }
        static ScriptableObject MadeGeneric() { return ScriptableObject.CreateInstance<UnloadRecordingScriptable>(); }
        static ScriptableObject MadeByName(string name) { return ScriptableObject.CreateInstance(name); }
        static void Unload(Object asset) { Resources.UnloadAsset(asset); }
    }
}
