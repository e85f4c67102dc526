// The look of a GUI style in one interaction state. A state of a style points into that style's
// values in the engine (m_Ptr) and keeps the style alive while it is held; a state made on its own
// owns its values, freed when it is finalized.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyleState
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649
        readonly GUIStyle m_SourceStyle;

        public GUIStyleState()
        {
            Init();
        }

        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source)
        {
            m_SourceStyle = sourceStyle;
            m_Ptr = source;
        }

        ~GUIStyleState()
        {
            if (m_SourceStyle == null)
                Cleanup();
        }

        public Color textColor
        {
            get { Color value; INTERNAL_get_textColor(out value); return value; }
            set { INTERNAL_set_textColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_textColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_textColor(ref Color value);
    }
}
