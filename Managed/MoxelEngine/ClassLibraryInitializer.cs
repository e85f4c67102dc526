// Run once by the engine when the engine assembly has been loaded, before any script runs.
namespace MoxelEngine
{
    internal static class ClassLibraryInitializer
    {
        internal static bool initialized { get; private set; }

        static void Init()
        {
            initialized = true;
        }
    }
}
