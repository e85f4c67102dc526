// The managed side of the animator that scripts see: the component, the state information its
// state callbacks receive, and the base class of the scripts an animator controller's states run.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    public sealed class Animator : Behaviour
    {
    }

    // The state a layer of an animator is in.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorStateInfo
    {
#pragma warning disable 649
        int m_Name;
        int m_Path;
        int m_FullPath;
        float m_NormalizedTime;
        float m_Length;
        float m_Speed;
        float m_SpeedMultiplier;
        int m_Tag;
        int m_Loop;
#pragma warning restore 649

        public int fullPathHash { get { return m_FullPath; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
    }

    // Makes one instance of the state-machine behaviour serve every animator that uses its
    // controller.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SharedBetweenAnimatorsAttribute : Attribute
    {
    }

    // The base of the scripts that an animator controller's states and state machines run.
    public abstract class StateMachineBehaviour : ScriptableObject
    {
        public virtual void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateMove(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateIK(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateMachineEnter(Animator animator, int stateMachinePathHash) {}
        public virtual void OnStateMachineExit(Animator animator, int stateMachinePathHash) {}
    }
}
