// The liveness calculation entry points. The stock runtime offers no way to walk the managed heap
// outside its own collector callbacks, so no calculation can be started: begin returns null and
// the other entry points accept a null state and do nothing. A caller that gets no state must
// treat every managed object as reachable.

#include "Kits/MonoEmbedding/MonoEmbeddingShared.h"

extern "C"
{
    struct MonoLivenessState;
    typedef void (*MonoLivenessRegisterObjects)(MonoObject** objects, int count, void* userData);
    typedef void (*MonoLivenessWorldCallback)();

    MOXEL_MONO_EXPORT MonoLivenessState*
    mono_moxel_liveness_calculation_begin(MonoClass*, std::uint32_t, MonoLivenessRegisterObjects, void*,
                                          MonoLivenessWorldCallback, MonoLivenessWorldCallback)
    {
        return nullptr;
    }

    MOXEL_MONO_EXPORT void mono_moxel_liveness_calculation_from_root(MonoObject*, MonoLivenessState*) {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_calculation_from_statics(MonoLivenessState*) {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_calculation_end(MonoLivenessState*) {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_finalize(MonoLivenessState*) {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_free_struct(MonoLivenessState*) {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_stop_gc_world() {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_start_gc_world() {}
}
