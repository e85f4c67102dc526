// The graphics device's process-wide lookups read from 1 to 8 threads at once, each beside
// absl::flat_hash_map under std::shared_mutex holding the same keys: NativeTextureMap::Find by
// texture id, RenderSurfaceOwnerMap::Find by surface and VertexDeclarationCache hits by input
// layout; the declaration cache also beside std::map under a std::mutex. Registered when the
// process starts; the executable's main runs them with the other device benchmarks.

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"

namespace
{
// As many textures and surfaces as a mid-sized scene holds, so the tables leave the first cache level.
constexpr int kEntryCount = 1024;
constexpr int kLayoutCount = 64;

// The anchor: the reader-writer form any C++ programmer would write first.
template <class Key, class Hash = absl::Hash<Key>, class Equal = std::equal_to<Key>>
class SharedMutexMap
{
public:
    void Insert(const Key& key, void* value)
    {
        std::unique_lock lock(m_Lock);
        m_Map[key] = value;
    }
    void* Find(const Key& key) const
    {
        std::shared_lock lock(m_Lock);
        const auto found = m_Map.find(key);
        return found != m_Map.end() ? found->second : nullptr;
    }

private:
    mutable std::shared_mutex m_Lock;
    absl::flat_hash_map<Key, void*, Hash, Equal> m_Map;
};

void Fail(const char* what)
{
    std::fprintf(stderr, "GfxDeviceBenchmarks: %s\n", what);
    std::abort();
}

// Values the tables hand back: the address of a slot of this array, so a wrong answer shows.
char s_Values[kEntryCount];

// Texture ids as the device hands them out: sequential from 1.
TextureID TextureKey(int i)
{
    return static_cast<TextureID>(i + 1);
}

void FillTextureMaps(SharedMutexMap<TextureID>& anchor)
{
    for (int i = 0; i < kEntryCount; ++i)
    {
        if (!NativeTextureMap::Set(TextureKey(i), &s_Values[i]))
            Fail("NativeTextureMap::Set refused an id");
        anchor.Insert(TextureKey(i), &s_Values[i]);
    }
    for (int i = 0; i < kEntryCount; ++i)
        if (NativeTextureMap::Find(TextureKey(i)) != &s_Values[i] || anchor.Find(TextureKey(i)) != &s_Values[i])
            Fail("a texture map lookup gave the wrong record");
}

SharedMutexMap<TextureID>& TextureAnchor()
{
    static SharedMutexMap<TextureID>* anchor = []
    {
        auto* made = new SharedMutexMap<TextureID>;
        FillTextureMaps(*made);
        return made;
    }();
    return *anchor;
}

void NativeTextureFind_engine(benchmark::State& state)
{
    TextureAnchor(); // fills both tables once
    int i = state.thread_index() * 97;
    for (auto _ : state)
        benchmark::DoNotOptimize(NativeTextureMap::Find(TextureKey(++i % kEntryCount)));
    state.SetItemsProcessed(state.iterations());
}

void NativeTextureFind_abslSharedMutex(benchmark::State& state)
{
    const SharedMutexMap<TextureID>& anchor = TextureAnchor();
    int i = state.thread_index() * 97;
    for (auto _ : state)
        benchmark::DoNotOptimize(anchor.Find(TextureKey(++i % kEntryCount)));
    state.SetItemsProcessed(state.iterations());
}

// Surfaces are device objects on the heap: the keys are their addresses, here those of one array's
// elements.
struct SurfaceSet
{
    std::vector<std::uint64_t> storage = std::vector<std::uint64_t>(kEntryCount);
    RenderSurfaceOwnerMap engine;
    SharedMutexMap<RenderSurface*> anchor;

    RenderSurface* Surface(int i) { return reinterpret_cast<RenderSurface*>(&storage[i]); }
    RenderTexture* Owner(int i) { return reinterpret_cast<RenderTexture*>(&s_Values[i]); }
};

SurfaceSet& Surfaces()
{
    static SurfaceSet* set = []
    {
        auto* made = new SurfaceSet;
        for (int i = 0; i < kEntryCount; ++i)
        {
            made->engine.Insert(RenderSurfaceHandle(made->Surface(i)), made->Owner(i));
            made->anchor.Insert(made->Surface(i), made->Owner(i));
        }
        for (int i = 0; i < kEntryCount; ++i)
            if (made->engine.Find(RenderSurfaceHandle(made->Surface(i))) != made->Owner(i) ||
                made->anchor.Find(made->Surface(i)) != static_cast<void*>(made->Owner(i)))
                Fail("a surface owner lookup gave the wrong owner");
        return made;
    }();
    return *set;
}

void RenderSurfaceOwnerFind_engine(benchmark::State& state)
{
    SurfaceSet& set = Surfaces();
    int i = state.thread_index() * 97;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.engine.Find(RenderSurfaceHandle(set.Surface(++i % kEntryCount))));
    state.SetItemsProcessed(state.iterations());
}

void RenderSurfaceOwnerFind_abslSharedMutex(benchmark::State& state)
{
    SurfaceSet& set = Surfaces();
    int i = state.thread_index() * 97;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.anchor.Find(set.Surface(++i % kEntryCount)));
    state.SetItemsProcessed(state.iterations());
}

// A cache whose declarations are plain records, so only the cache's own lookup is measured.
class RecordDeclarationCache : public VertexDeclarationCache
{
public:
    ~RecordDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexDeclarationKey& layout) override
    {
        return new VertexDeclaration{layout};
    }
    void DeleteVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// The layouts of a scene's meshes: position, then normal, colour and texture coordinates in
// varying formats and dimensions, zero-filled first as the cache's callers do.
VertexChannelLayout Channel(int stream, int offset, int format, int dimension)
{
    return VertexChannelLayout{static_cast<std::uint8_t>(stream), static_cast<std::uint8_t>(offset),
                               static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(dimension)};
}

VertexDeclarationKey LayoutKey(int i)
{
    VertexDeclarationKey key;
    std::memset(&key, 0, sizeof(key));
    key.channels[0] = Channel(0, 0, 0, 3);
    int offset = 12;
    if ((i & 1) != 0)
    {
        key.channels[1] = Channel(0, offset, 0, 3);
        offset += 12;
    }
    if ((i & 2) != 0)
    {
        key.channels[2] = Channel(0, offset, 2, 4);
        offset += 4;
    }
    key.channels[4] = Channel(0, offset, (i & 4) != 0 ? 1 : 0, 2);
    // A second texture coordinate set in a stream of its own, at one of eight offsets.
    key.channels[5] = Channel(1, 8 * (i >> 3), 0, 2);
    key.wantedChannels = 0x31u | ((i & 1) != 0 ? 0x2u : 0u) | ((i & 2) != 0 ? 0x4u : 0u);
    key.flags = 0;
    return key;
}

struct LayoutKeyBytesHash
{
    std::size_t operator()(const VertexDeclarationKey& key) const
    {
        return absl::Hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(&key), sizeof(VertexDeclarationKey)));
    }
};

struct LayoutKeyBytesEqual
{
    bool operator()(const VertexDeclarationKey& a, const VertexDeclarationKey& b) const
    {
        return std::memcmp(&a, &b, sizeof(VertexDeclarationKey)) == 0;
    }
};

// The other anchor: the ordered map the cache itself uses, under one mutex for readers and writers.
class MutexMapDeclarations
{
public:
    void Insert(const VertexDeclarationKey& key, void* value)
    {
        std::lock_guard lock(m_Lock);
        m_Map[key] = value;
    }
    void* Find(const VertexDeclarationKey& key) const
    {
        std::lock_guard lock(m_Lock);
        const auto found = m_Map.find(key);
        return found != m_Map.end() ? found->second : nullptr;
    }

private:
    mutable std::mutex m_Lock;
    std::map<VertexDeclarationKey, void*, VertexDeclarationKeyLess> m_Map;
};

struct DeclarationSet
{
    VertexDeclarationKey keys[kLayoutCount];
    VertexDeclaration* declarations[kLayoutCount] = {};
    RecordDeclarationCache engine;
    SharedMutexMap<VertexDeclarationKey, LayoutKeyBytesHash, LayoutKeyBytesEqual> absl;
    MutexMapDeclarations ordered;
};

DeclarationSet& Declarations()
{
    static DeclarationSet* set = []
    {
        auto* made = new DeclarationSet;
        for (int i = 0; i < kLayoutCount; ++i)
        {
            made->keys[i] = LayoutKey(i);
            made->declarations[i] = made->engine.GetVertexDeclaration(made->keys[i]);
            made->absl.Insert(made->keys[i], made->declarations[i]);
            made->ordered.Insert(made->keys[i], made->declarations[i]);
        }
        // The device merges at its synchronisation points; from then on hits take no lock.
        made->engine.MergePending();
        if (made->engine.GetReadCount() != kLayoutCount)
            Fail("the layouts of the declaration benchmark are not distinct");
        for (int i = 0; i < kLayoutCount; ++i)
            if (made->engine.GetVertexDeclaration(made->keys[i]) != made->declarations[i] ||
                made->absl.Find(made->keys[i]) != made->declarations[i] ||
                made->ordered.Find(made->keys[i]) != made->declarations[i])
                Fail("a declaration lookup gave the wrong declaration");
        return made;
    }();
    return *set;
}

void VertexDeclarationLookup_engine(benchmark::State& state)
{
    DeclarationSet& set = Declarations();
    int i = state.thread_index() * 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.engine.GetVertexDeclaration(set.keys[++i % kLayoutCount]));
    state.SetItemsProcessed(state.iterations());
}

void VertexDeclarationLookup_abslSharedMutex(benchmark::State& state)
{
    DeclarationSet& set = Declarations();
    int i = state.thread_index() * 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.absl.Find(set.keys[++i % kLayoutCount]));
    state.SetItemsProcessed(state.iterations());
}

void VertexDeclarationLookup_mapMutex(benchmark::State& state)
{
    DeclarationSet& set = Declarations();
    int i = state.thread_index() * 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.ordered.Find(set.keys[++i % kLayoutCount]));
    state.SetItemsProcessed(state.iterations());
}

[[maybe_unused]] const bool s_Registered = []
{
    const struct
    {
        const char* name;
        void (*function)(benchmark::State&);
    } cases[] = {
        {"NativeTextureFind/engine", NativeTextureFind_engine},
        {"NativeTextureFind/absl-shared-mutex", NativeTextureFind_abslSharedMutex},
        {"RenderSurfaceOwnerFind/engine", RenderSurfaceOwnerFind_engine},
        {"RenderSurfaceOwnerFind/absl-shared-mutex", RenderSurfaceOwnerFind_abslSharedMutex},
        {"VertexDeclarationLookup/engine", VertexDeclarationLookup_engine},
        {"VertexDeclarationLookup/absl-shared-mutex", VertexDeclarationLookup_abslSharedMutex},
        {"VertexDeclarationLookup/map-mutex", VertexDeclarationLookup_mapMutex},
    };
    for (const auto& each : cases)
        for (int threads : {1, 2, 4, 8})
            benchmark::RegisterBenchmark(each.name, each.function)->Threads(threads)->UseRealTime();
    return true;
}();
} // namespace
