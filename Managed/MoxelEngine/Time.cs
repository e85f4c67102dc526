// The game's clocks as scripts read them. Inside FixedUpdate the values are those of the fixed
// step; everywhere else those of the frame.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class Time
    {
        // Game time at the start of this frame (of this fixed step inside FixedUpdate), in seconds.
        public static extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Game time since the latest level load.
        public static extern float timeSinceLevelLoad
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Seconds the current frame advanced game time; the fixed step inside FixedUpdate.
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Game time of the latest fixed step.
        public static extern float fixedTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Time unaffected by the time scale.
        public static extern float unscaledTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float fixedUnscaledTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float unscaledDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float fixedUnscaledDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The fixed step, kept within 0.0001 to 10 seconds; the maximum step never falls below it.
        public static extern float fixedDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The most a frame may advance game time; never below the fixed step.
        public static extern float maximumDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float smoothDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float maximumParticleDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // How fast game time runs: 0 to 100; other values are refused with an error.
        public static extern float timeScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Frames since start-up.
        public static extern int frameCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int renderedFrameCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Real seconds since start-up.
        public static extern float realtimeSinceStartup
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Above 0, every frame advances game time by timeScale / captureFramerate.
        public static extern int captureFramerate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // True while a fixed step runs.
        public static extern bool inFixedTimeStep
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
