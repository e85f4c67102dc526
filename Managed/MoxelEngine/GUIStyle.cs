// How an immediate-mode GUI element looks: its name, one GUIStyleState per interaction state, four
// edge offsets and its text settings. The values live in the engine (m_Ptr), owned by the script
// object and freed when it is finalized; the states and offsets handed out point into them.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        // Made on first use, in the engine's order: normal, hover, active, focused, then the four
        // "on" states; border, margin, padding, overflow.
        readonly GUIStyleState[] m_States = new GUIStyleState[8];
        readonly RectOffset[] m_Offsets = new RectOffset[4];
        // The name as last read from the engine, which makes a new string at every read.
        string m_CachedName;

        public GUIStyle()
        {
            Init();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        public string name
        {
            get
            {
                if (m_CachedName == null)
                    m_CachedName = GetNativeName();
                return m_CachedName;
            }
            set
            {
                SetNativeName(value);
                m_CachedName = null;
            }
        }

        public GUIStyleState normal { get { return State(0); } }
        public GUIStyleState hover { get { return State(1); } }
        public GUIStyleState active { get { return State(2); } }
        public GUIStyleState focused { get { return State(3); } }
        public GUIStyleState onNormal { get { return State(4); } }
        public GUIStyleState onHover { get { return State(5); } }
        public GUIStyleState onActive { get { return State(6); } }
        public GUIStyleState onFocused { get { return State(7); } }

        public RectOffset border { get { return Offset(0); } }
        public RectOffset margin { get { return Offset(1); } }
        public RectOffset padding { get { return Offset(2); } }
        public RectOffset overflow { get { return Offset(3); } }

        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool wordWrap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public override string ToString()
        {
            return "GUIStyle '" + name + "'";
        }

        // The engine calls this after serialization rewrote the values in place: what this side
        // remembers of them is stale. The states and offsets keep pointing at the right places.
        internal void InternalOnAfterDeserialize()
        {
            m_CachedName = null;
        }

        GUIStyleState State(int index)
        {
            if (m_States[index] == null)
                m_States[index] = new GUIStyleState(this, INTERNAL_CALL_GetStyleStatePtr(this, index));
            return m_States[index];
        }

        RectOffset Offset(int index)
        {
            if (m_Offsets[index] == null)
                m_Offsets[index] = new RectOffset(this, INTERNAL_CALL_GetRectOffsetPtr(this, index));
            return m_Offsets[index];
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern string GetNativeName();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetNativeName(string value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr INTERNAL_CALL_GetStyleStatePtr(GUIStyle self, int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr INTERNAL_CALL_GetRectOffsetPtr(GUIStyle self, int index);
    }
}
