// The liveness calculation entry points, over the stock runtime's collector: a calculation begins
// with a full collection of the managed heap and, while the world is still stopped after it, a walk
// of every object left in the heap; each one of the filter class (or derived from it) is reported
// to the caller's callback in batches. The walk is conservative: whatever survived the collection
// counts as live, whichever root holds it (statics, stacks, GC handles, the finalizer queue), so
// no object script code can still reach is ever missed. Reporting from the statics or from one
// root therefore adds nothing: everything live was reported when the calculation began.
//
// The callback runs with the world stopped and must not allocate managed memory or call the
// runtime. One calculation runs at a time, on the thread that began it; a calculation whose walk
// could not run gives no state, and the caller then has to treat every managed object as live.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <pthread.h>

#include "Kits/MonoEmbedding/MonoEmbeddingShared.h"

extern "C"
{
    struct MonoProfiler;
    typedef MonoProfiler* MonoProfilerHandle;

    // The stock runtime's collector and profiler interface that the walk builds on.
    enum MonoProfilerGCEvent
    {
        kMonoGCEventPreStartWorld = 8,
    };
    typedef void (*MonoProfilerGCEventCallback)(MonoProfiler* profiler, MonoProfilerGCEvent event,
                                                std::uint32_t generation, mono_bool isSerial);
    typedef int (*MonoGCReferences)(MonoObject* object, MonoClass* klass, std::uintptr_t size, std::uintptr_t count,
                                    MonoObject** references, std::uintptr_t* offsets, void* data);

    void mono_gc_collect(int generation);
    int mono_gc_max_generation();
    int mono_gc_walk_heap(int flags, MonoGCReferences callback, void* data);
    MonoProfilerHandle mono_profiler_create(MonoProfiler* profiler);
    void mono_profiler_set_gc_event_callback(MonoProfilerHandle handle, MonoProfilerGCEventCallback callback);
    mono_bool mono_class_is_subclass_of(MonoClass* klass, MonoClass* parent, mono_bool checkInterfaces);

    typedef void (*MonoLivenessRegisterObjects)(MonoObject** objects, int count, void* userData);
    typedef void (*MonoLivenessWorldCallback)();
}

// A class met during one walk, with whether it derives from the filter.
struct LivenessClassVerdict
{
    MonoClass* klass;
    bool matches;
};

struct MonoLivenessState
{
    static constexpr int kBatchSize = 256;
    // A full table asks the runtime again for every class it does not hold.
    static constexpr int kClassCacheSize = 512;

    MonoClass* filter;
    MonoLivenessRegisterObjects callback;
    void* userData;
    MonoObject* batch[kBatchSize];
    int batchCount;
    LivenessClassVerdict classes[kClassCacheSize];
    bool walked;
};

namespace
{
std::once_flag s_ProfilerOnce;
MonoProfilerHandle s_Profiler = nullptr;
// The calculation whose walk the next collection on its thread runs.
std::atomic<MonoLivenessState*> s_Pending{nullptr};
pthread_t s_PendingThread;
std::mutex s_CalculationMutex;

void Flush(MonoLivenessState& state)
{
    if (state.batchCount > 0)
        state.callback(state.batch, state.batchCount, state.userData);
    state.batchCount = 0;
}

bool MatchesFilter(MonoLivenessState& state, MonoClass* klass)
{
    constexpr std::size_t kSize = MonoLivenessState::kClassCacheSize;
    const std::size_t slot = (reinterpret_cast<std::uintptr_t>(klass) >> 4) % kSize;
    for (std::size_t probe = 0; probe < kSize; ++probe)
    {
        LivenessClassVerdict& verdict = state.classes[(slot + probe) % kSize];
        if (verdict.klass == klass)
            return verdict.matches;
        if (verdict.klass == nullptr)
        {
            verdict.klass = klass;
            verdict.matches = mono_class_is_subclass_of(klass, state.filter, 0) != 0;
            return verdict.matches;
        }
    }
    return mono_class_is_subclass_of(klass, state.filter, 0) != 0;
}

int ReportObject(MonoObject* object, MonoClass* klass, std::uintptr_t size, std::uintptr_t, MonoObject**,
                 std::uintptr_t*, void* data)
{
    // An object with many references is reported in several calls; only the first gives its size.
    if (size == 0 || object == nullptr || klass == nullptr)
        return 0;
    MonoLivenessState& state = *static_cast<MonoLivenessState*>(data);
    if (!MatchesFilter(state, klass))
        return 0;
    state.batch[state.batchCount++] = object;
    if (state.batchCount == MonoLivenessState::kBatchSize)
        Flush(state);
    return 0;
}

void OnGCEvent(MonoProfiler*, MonoProfilerGCEvent event, std::uint32_t, mono_bool)
{
    if (event != kMonoGCEventPreStartWorld)
        return;
    MonoLivenessState* state = s_Pending.load(std::memory_order_acquire);
    if (state == nullptr || !pthread_equal(pthread_self(), s_PendingThread))
        return;
    // The heap can only be walked here, after the collection and before the world runs again.
    mono_gc_walk_heap(0, &ReportObject, state);
    Flush(*state);
    state->walked = true;
    s_Pending.store(nullptr, std::memory_order_release);
}

void InstallProfiler()
{
    s_Profiler = mono_profiler_create(nullptr);
    if (s_Profiler != nullptr)
        mono_profiler_set_gc_event_callback(s_Profiler, &OnGCEvent);
}
} // namespace

extern "C"
{
    MOXEL_MONO_EXPORT MonoLivenessState* mono_moxel_liveness_calculation_begin(
        MonoClass* filter, std::uint32_t, MonoLivenessRegisterObjects callback, void* userData,
        MonoLivenessWorldCallback onWorldStop, MonoLivenessWorldCallback onWorldStart)
    {
        if (filter == nullptr || callback == nullptr)
            return nullptr;
        void* memory = std::calloc(1, sizeof(MonoLivenessState));
        if (memory == nullptr)
            return nullptr;
        MonoLivenessState* state = new (memory) MonoLivenessState();
        state->filter = filter;
        state->callback = callback;
        state->userData = userData;

        std::call_once(s_ProfilerOnce, &InstallProfiler);
        {
            std::lock_guard<std::mutex> lock(s_CalculationMutex);
            if (onWorldStop != nullptr)
                onWorldStop();
            if (s_Profiler != nullptr)
            {
                s_PendingThread = pthread_self();
                s_Pending.store(state, std::memory_order_release);
                mono_gc_collect(mono_gc_max_generation());
                s_Pending.store(nullptr, std::memory_order_release);
            }
            if (onWorldStart != nullptr)
                onWorldStart();
        }
        if (!state->walked)
        {
            std::free(state);
            return nullptr;
        }
        return state;
    }

    // Everything the statics or a root reach was reported when the calculation began.
    MOXEL_MONO_EXPORT void mono_moxel_liveness_calculation_from_root(MonoObject*, MonoLivenessState*) {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_calculation_from_statics(MonoLivenessState*) {}

    // Ends the calculation and frees its state.
    MOXEL_MONO_EXPORT void mono_moxel_liveness_calculation_end(MonoLivenessState* state)
    {
        std::free(state);
    }

    // The state holds nothing to finish or free apart from what the end frees.
    MOXEL_MONO_EXPORT void mono_moxel_liveness_finalize(MonoLivenessState*) {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_free_struct(MonoLivenessState*) {}
    // The walk stops the world itself, inside the collection.
    MOXEL_MONO_EXPORT void mono_moxel_liveness_stop_gc_world() {}
    MOXEL_MONO_EXPORT void mono_moxel_liveness_start_gc_world() {}
}
