// Script behaviours of a first scene that record each callback they get as "<game object>:<name>"
// into one log the test reads and empties, so the order of calls per object and across objects
// shows.
using System;
using System.Text;
using MoxelEngine;

namespace FirstSceneCallbacks
{
    public static class ProbeLog
    {
        static StringBuilder s_Log = new StringBuilder();

        public static void Add(Component source, string callback)
        {
            if (s_Log.Length > 0)
                s_Log.Append(' ');
            s_Log.Append(source.gameObject.name).Append(':').Append(callback);
        }

        static string Take()
        {
            string text = s_Log.ToString();
            s_Log.Length = 0;
            return text;
        }
    }

    public class SceneProbe : MonoBehaviour
    {
        void Awake() { ProbeLog.Add(this, "Awake"); }
        void OnEnable() { ProbeLog.Add(this, "OnEnable"); }
        void Start() { ProbeLog.Add(this, "Start"); }
        void FixedUpdate() { ProbeLog.Add(this, "FixedUpdate"); }
        void Update() { ProbeLog.Add(this, "Update"); }
        void LateUpdate() { ProbeLog.Add(this, "LateUpdate"); }
        void OnDisable() { ProbeLog.Add(this, "OnDisable"); }
        void OnDestroy() { ProbeLog.Add(this, "OnDestroy"); }
    }

    public class ThrowingAwakeProbe : MonoBehaviour
    {
        void Awake()
        {
            ProbeLog.Add(this, "Awake");
            throw new InvalidOperationException("probe awake refused");
        }
        void OnEnable() { ProbeLog.Add(this, "OnEnable"); }
        void Start() { ProbeLog.Add(this, "Start"); }
        void Update() { ProbeLog.Add(this, "Update"); }
        void OnDestroy() { ProbeLog.Add(this, "OnDestroy"); }
    }
}
