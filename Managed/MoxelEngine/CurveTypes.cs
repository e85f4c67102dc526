// Curves and gradients as scripts hold them; their data lives in the engine (m_Ptr).
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    // One key of an animation curve.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        float m_Time;
        float m_Value;
        float m_InTangent;
        float m_OutTangent;

        public Keyframe(float time, float value)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = 0;
            m_OutTangent = 0;
        }

        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationCurve
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649
    }

    [StructLayout(LayoutKind.Sequential)]
    public class Gradient
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649
    }
}
