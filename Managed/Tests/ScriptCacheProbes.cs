// Script classes whose caches, method tables and signature checks the tests inspect, one rule per
// class.
using System.Collections;
using System.Threading;

namespace MoxelEngine.Tests
{
    [DefaultExecutionOrder(7)]
    public class OrderedBehaviour : MonoBehaviour
    {
    }

    [DefaultExecutionOrder(9)]
    public abstract class AbstractOrderedBehaviour : MonoBehaviour
    {
    }

    public class PlainScriptable : ScriptableObject
    {
        void OnEnable() {}
    }

    public class RpcBase : MonoBehaviour
    {
        [RPC] void BaseCall() {}
        [RPC] static void StaticCall() {}
    }

    public class RpcDerived : RpcBase
    {
        [RPC] void OwnCall() {}
        void NotCalledRemotely() {}
    }

    public class HierarchyBase : MonoBehaviour
    {
        void Update() {}
        void LateUpdate() {}
    }

    public class HierarchyDerived : HierarchyBase
    {
        void Update() {}
    }

    public class OverloadWithParameterFirst : MonoBehaviour
    {
        void Update(int frames) {}
        void Update() {}
    }

    public class OverloadPlainFirst : MonoBehaviour
    {
        void Update() {}
        void Update(int frames) {}
    }

    public class PlainStart : MonoBehaviour
    {
        void Start() {}
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start() { yield break; }
    }

    public class CoroutineUpdate : MonoBehaviour
    {
        IEnumerator Update() { yield break; }
    }

    public class StaticUpdate : MonoBehaviour
    {
        static void Update() {}
    }

    public class ParameterAwake : MonoBehaviour
    {
        void Awake(int step) {}
    }

    public class TriggerWithComponent : MonoBehaviour
    {
        void OnTriggerEnter(Component other) {}
    }

    public class TriggerWithTransform : MonoBehaviour
    {
        void OnTriggerEnter(Transform other) {}
    }

    public class DisconnectWithEnum : MonoBehaviour
    {
        void OnDisconnectedFromServer(NetworkDisconnection info) {}
    }

    public class DisconnectWithInt : MonoBehaviour
    {
        void OnDisconnectedFromServer(int info) {}
    }

    public class DisconnectWithObject : MonoBehaviour
    {
        void OnDisconnectedFromServer(object info) {}
    }

    public class DisconnectWithString : MonoBehaviour
    {
        void OnDisconnectedFromServer(string info) {}
    }

    public class ParentChangedWithParameter : MonoBehaviour
    {
        void OnTransformParentChanged(int change) {}
    }

    public class ParentChangedWithTwoParameters : MonoBehaviour
    {
        IEnumerator OnTransformParentChanged(int a, int b) { yield break; }
    }

    public class ParentChangedCoroutine : MonoBehaviour
    {
        IEnumerator OnTransformParentChanged() { yield break; }
    }

    public class RenderImageOneParameter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source) {}
    }

    public class RenderImageTextures : MonoBehaviour
    {
        void OnRenderImage(Texture source, Texture destination) {}
    }

    public class RenderImageWrongTypes : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, int destination) {}
    }

    public class LevelLoadedListener : MonoBehaviour
    {
        void OnLevelWasLoaded(int level) {}
    }

    public class UnsentMessageHandler : MonoBehaviour
    {
        void ForceRecreateCollider() {}
    }

    public class ModuleSlotUser : MonoBehaviour
    {
        void OnModuleCallback(int value) {}
    }

    // A MonoBehaviour named like a native engine class.
    public class Light : MonoBehaviour
    {
    }

    // The sequential layout of a tracked reference: its native pointer right after the header.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public class TrackedProbe
    {
#pragma warning disable 649
        internal System.IntPtr m_Ptr;
#pragma warning restore 649
    }

    // Too small to hold a native pointer.
    public class EmptyProbe
    {
    }

    public static class SynchronizationProbe
    {
        static string s_Ran = "";

        public static string CurrentContextName()
        {
            SynchronizationContext context = SynchronizationContext.Current;
            return context == null ? "none" : context.GetType().Name;
        }

        public static string PostTwice()
        {
            s_Ran = "";
            SynchronizationContext context = SynchronizationContext.Current;
            context.Post(_ => Add("first"), null);
            context.Post(_ => Add("second"), null);
            return "posted";
        }

        public static string Ran()
        {
            return s_Ran;
        }

        static void Add(string text)
        {
            s_Ran = s_Ran.Length == 0 ? text : s_Ran + " " + text;
        }
    }
}

namespace MoxelEngine.Tests
{
    // Holds a closed generic behaviour type, so that the tests can reach its class.
    public class GenericHolder
    {
        public GenericBehaviour<int> closed;
    }
}

namespace MoxelEngine.Tests
{
    public class StateProbe : StateMachineBehaviour
    {
        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public override void OnStateMachineEnter(Animator animator, int stateMachinePathHash) {}
    }

    [SharedBetweenAnimators]
    public class SharedStateProbe : StateMachineBehaviour
    {
    }

    // State callbacks with the wrong parameters, on a plain behaviour.
    public class WrongStateProbe : MonoBehaviour
    {
        void OnStateExit(Animator animator, int layerIndex) {}
        void OnStateUpdate(Animator animator, int notTheState, int layerIndex) {}
        void OnStateMachineExit(Animator animator) {}
    }
}
