// Script side of the player-loop script tests: a behaviour and the listeners of the engine's
// mouse-event and before-render calls, each recording what it hears into the callback log the
// test reads and empties. The engine keeps its before-render event and its mouse-event helper
// internal, so the probes reach them through reflection, as a script of the engine's own would.
using System;
using System.Reflection;
using MoxelEngine;
using MoxelEngine.Tests;

namespace PlayerLoopScripts
{
    public class LoopProbe : MonoBehaviour
    {
        void Update() { CallbackLog.Add("Update"); }
        void LateUpdate() { CallbackLog.Add("LateUpdate"); }
    }

    public static class BeforeRenderListener
    {
        const BindingFlags kStatic = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;

        static readonly Action s_Record = () => CallbackLog.Add("BeforeRender");
        static readonly Action s_Throw = () =>
        {
            CallbackLog.Add("ThrowingBeforeRender");
            throw new InvalidOperationException("before-render listener refused");
        };

        static void Change(string accessor, Action listener)
        {
            EventInfo onBeforeRender = typeof(Application).GetEvent("onBeforeRender", kStatic);
            MethodInfo method =
                accessor == "add" ? onBeforeRender.GetAddMethod(true) : onBeforeRender.GetRemoveMethod(true);
            method.Invoke(null, new object[] { listener });
        }

        static void Subscribe(bool throwing) { Change("add", throwing ? s_Throw : s_Record); }
        static void Unsubscribe(bool throwing) { Change("remove", throwing ? s_Throw : s_Record); }
    }

    // The engine's mouse-event helper keeps whether the interface used the mouse this frame (set
    // by the interface, cleared by the helper's per-frame call).
    public static class EngineMouseEvents
    {
        const BindingFlags kStatic = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;

        static Type Helper() { return typeof(Application).Assembly.GetType("MoxelEngine.SendMouseEvents", true); }

        static void MarkMouseUsed() { Helper().GetMethod("SetMouseMoved", kStatic).Invoke(null, null); }

        static bool IsMouseMarkedUsed()
        {
            return (bool)Helper().GetProperty("mouseMovedSinceLastFrame", kStatic).GetValue(null, null);
        }
    }

    // Stand-ins for the engine's per-frame mouse-event method, of the same signature.
    public static class MouseEventsStandIn
    {
        static void Record(int skipRTCameras) { CallbackLog.Add("MouseEvents(" + skipRTCameras + ")"); }

        static void Throw(int skipRTCameras)
        {
            CallbackLog.Add("ThrowingMouseEvents(" + skipRTCameras + ")");
            throw new InvalidOperationException("mouse events refused");
        }
    }
}
