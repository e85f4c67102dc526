// The script side of the playable graphs: the values that name a playable or output of a graph, and
// the script classes from which games build their own playables.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine.Playables
{
    // Names a node of a graph: the engine's record and its version.
    [StructLayout(LayoutKind.Sequential)]
    public struct PlayableHandle
    {
        internal IntPtr m_Handle;
        internal uint m_Version;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct PlayableOutputHandle
    {
        internal IntPtr m_Handle;
        internal uint m_Version;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct PlayableGraph
    {
        internal IntPtr m_Handle;
        internal uint m_Version;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Playable
    {
        PlayableHandle m_Handle;

        public static Playable Null { get { return new Playable(); } }
        public PlayableHandle GetHandle() { return m_Handle; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct PlayableOutput
    {
        PlayableOutputHandle m_Handle;

        public PlayableOutputHandle GetHandle() { return m_Handle; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct ScriptPlayableOutput
    {
        PlayableOutputHandle m_Handle;

        public PlayableOutputHandle GetHandle() { return m_Handle; }
    }

    // The behaviour a script playable runs; games derive from it.
    public abstract class PlayableBehaviour : ICloneable
    {
        public virtual object Clone()
        {
            return MemberwiseClone();
        }
    }

    // An asset that makes playables for a graph; games derive from it.
    public abstract class PlayableAsset : ScriptableObject
    {
        public abstract Playable CreatePlayable(PlayableGraph graph, GameObject owner);

        public virtual double duration { get { return double.PositiveInfinity; } }

        // The engine asks for the playable of an asset, and for its duration, through these.
        internal static void Internal_CreatePlayable(PlayableAsset asset, PlayableGraph graph, GameObject go,
                                                     IntPtr ptr)
        {
            Playable result = asset == null ? Playable.Null : asset.CreatePlayable(graph, go);
            Marshal.StructureToPtr(result.GetHandle(), ptr, false);
        }

        internal static void Internal_GetPlayableAssetDuration(PlayableAsset asset, IntPtr ptrToDouble)
        {
            Marshal.StructureToPtr(asset.duration, ptrToDouble, false);
        }
    }
}
