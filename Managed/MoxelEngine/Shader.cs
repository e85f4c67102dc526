// A shader asset: whether it runs here, its queue, level of detail and batching mode, and the
// shader system's globals (level of detail, render pipeline). Shaders are found by name; property
// names become the ids the material and block setters take.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class Shader : Object
    {
        private Shader() {}

        // The shader declared under that name (old built-in names find their renamed shaders);
        // null when there is none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);

        // The id of a shader property name; the same name always gives the same id.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyToID(string name);

        // Draws every variant of every loaded shader once, then logs the count and time.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WarmupAllShaders();

        public extern bool isSupported
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int renderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 batching allowed, 1 never batched, 2 not while fading between levels of detail.
        public extern int disableBatching
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // -1 follows globalMaximumLOD.
        public extern int maximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int globalMaximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string globalRenderPipeline
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
