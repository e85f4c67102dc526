// Curves and gradients as scripts hold them; their data lives in the engine (m_Ptr), owned by the
// script object and freed when it is finalized.
using System;
using System.Runtime.CompilerServices;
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

        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = inTangent;
            m_OutTangent = outTangent;
        }

        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
    }

    public enum WrapMode
    {
        Once = 1,
        Loop = 2,
        PingPong = 4,
        Default = 0,
        ClampForever = 8,
        Clamp = 1,
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationCurve
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        ~AnimationCurve()
        {
            Cleanup();
        }

        // The value at time, with the wrap modes applied outside the keys.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float Evaluate(float time);

        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }

        // Adds a key with smoothed slopes; -1 when a key has that time already.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int AddKey(float time, float value);

        public int AddKey(Keyframe key)
        {
            return INTERNAL_CALL_AddKey_Internal(ref key);
        }

        // The key's new index.
        public int MoveKey(int index, Keyframe key)
        {
            return INTERNAL_CALL_MoveKey(index, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveKey(int index);

        public Keyframe this[int index]
        {
            get { Keyframe key; INTERNAL_CALL_GetKey_Internal(index, out key); return key; }
        }

        public extern int length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // weight 0 averages the key's incoming and outgoing slopes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothTangents(int index, float weight);

        public extern WrapMode preWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode postWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
            return new AnimationCurve(new Keyframe(timeStart, valueStart, 0f, slope), new Keyframe(timeEnd, valueEnd, slope, 0f));
        }

        public static AnimationCurve Constant(float timeStart, float timeEnd, float value)
        {
            return new AnimationCurve(new Keyframe(timeStart, value, 0f, 0f), new Keyframe(timeEnd, value, 0f, 0f));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetKeys(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Keyframe[] GetKeys();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int INTERNAL_CALL_AddKey_Internal(ref Keyframe key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int INTERNAL_CALL_MoveKey(int index, ref Keyframe key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_GetKey_Internal(int index, out Keyframe key);
    }

    // A colour key of a gradient: the colour (its alpha unused) and the time in 0..1.
    [StructLayout(LayoutKind.Sequential)]
    public struct GradientColorKey
    {
        public Color color;
        public float time;

        public GradientColorKey(Color col, float time)
        {
            color = col;
            this.time = time;
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;

        public GradientAlphaKey(float alpha, float time)
        {
            this.alpha = alpha;
            this.time = time;
        }
    }

    public enum GradientMode
    {
        Blend = 0,
        Fixed = 1,
    }

    // Up to eight colour keys and eight alpha keys over the time 0..1.
    [StructLayout(LayoutKind.Sequential)]
    public class Gradient
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        public Gradient()
        {
            Init();
        }

        ~Gradient()
        {
            Cleanup();
        }

        public Color Evaluate(float time)
        {
            Color value;
            INTERNAL_CALL_Evaluate(time, out value);
            return value;
        }

        public extern GradientColorKey[] colorKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern GradientAlphaKey[] alphaKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern GradientMode mode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Both lists at once; when either array is refused neither changes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_Evaluate(float time, out Color value);
    }
}
