// A material's property store of 40 properties (16 floats, 16 vectors, 8 matrices):
// - ComputeHash beside bare XXH32 over the same three arrays (names, descriptors, value bytes);
// - the copy a holder makes before it writes a shared store (CreateCopy, then the copy released)
//   beside memcpy of the same three arrays into buffers made once;
// - setting every one of its 40 existing properties by id (no outside peer: listed unpaired).
// Before anything is timed the store's hash must equal the bare XXH32 chain. Registered when the
// process starts.

#include <benchmark/benchmark.h>

#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

namespace
{
constexpr int kFloats = 16;
constexpr int kVectors = 16;
constexpr int kMatrices = 8;
constexpr int kPropertyCount = kFloats + kVectors + kMatrices;
constexpr int kFirstName = 5000;
// The seed the store's hash starts from.
constexpr std::uint32_t kStoreHashSeed = 0x8F37154B;

struct StoreArrays
{
    const void* names;
    std::size_t nameBytes;
    const void* descriptors;
    std::size_t descriptorBytes;
    const void* data;
    std::size_t dataBytes;
};

StoreArrays ArraysOf(const ShaderPropertyStore& store)
{
    const ShaderPropertySheetView view = store.GetSheetView();
    const std::size_t count = static_cast<std::size_t>(store.GetPropertyCount());
    const std::size_t dataBytes = static_cast<std::size_t>(store.GetSerializedSize()) - 32 - 8 * count;
    return StoreArrays{view.names, count * 4, view.descriptors, count * 4, view.data, dataBytes};
}

void SetAll(ShaderPropertyStore& store, float value)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(1, 3) = value;
    int name = kFirstName;
    for (int i = 0; i < kFloats; ++i)
        store.SetFloat(name++, 0, value + static_cast<float>(i));
    for (int i = 0; i < kVectors; ++i)
        store.SetVector(name++, Vector4f(value, 1.0f, 2.0f, static_cast<float>(i)), 0);
    for (int i = 0; i < kMatrices; ++i)
        store.SetMatrix(name++, matrix, 0);
}

std::uint32_t BareHash(const StoreArrays& arrays)
{
    std::uint32_t hash = XXH32(arrays.names, arrays.nameBytes, kStoreHashSeed);
    hash = XXH32(arrays.descriptors, arrays.descriptorBytes, hash);
    return XXH32(arrays.data, arrays.dataBytes, hash);
}

ShaderPropertyStore& Store()
{
    static ShaderPropertyStore* store = []
    {
        ShaderPropertyStore* made = ShaderPropertyStore::Create(kMemMaterial);
        SetAll(*made, 1.0f);
        if (made->GetPropertyCount() != kPropertyCount || made->ComputeHash() != BareHash(ArraysOf(*made)))
        {
            std::fprintf(stderr, "GraphicsBenchmarks: the property store's hash differs from XXH32's\n");
            std::abort();
        }
        return made;
    }();
    return *store;
}

void PropertyStoreHash40_engine(benchmark::State& state)
{
    ShaderPropertyStore& store = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ComputeHash());
}

void PropertyStoreHash40_xxh32(benchmark::State& state)
{
    const StoreArrays arrays = ArraysOf(Store());
    for (auto _ : state)
        benchmark::DoNotOptimize(BareHash(arrays));
}

void PropertyStoreCopy40_engine(benchmark::State& state)
{
    const ShaderPropertyStore& store = Store();
    for (auto _ : state)
    {
        ShaderPropertyStore* copy = ShaderPropertyStore::CreateCopy(kMemMaterial, store);
        benchmark::DoNotOptimize(copy);
        copy->Release();
    }
}

void PropertyStoreCopy40_memcpy(benchmark::State& state)
{
    const StoreArrays arrays = ArraysOf(Store());
    std::vector<std::uint8_t> names(arrays.nameBytes), descriptors(arrays.descriptorBytes), data(arrays.dataBytes);
    for (auto _ : state)
    {
        std::memcpy(names.data(), arrays.names, arrays.nameBytes);
        std::memcpy(descriptors.data(), arrays.descriptors, arrays.descriptorBytes);
        std::memcpy(data.data(), arrays.data, arrays.dataBytes);
        benchmark::ClobberMemory();
    }
}

void PropertyStoreSetExisting40_engine(benchmark::State& state)
{
    ShaderPropertyStore& store = Store();
    float value = 0.0f;
    for (auto _ : state)
    {
        SetAll(store, value);
        value += 1.0f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("PropertyStoreHash40/engine", PropertyStoreHash40_engine);
    benchmark::RegisterBenchmark("PropertyStoreHash40/xxh32", PropertyStoreHash40_xxh32);
    benchmark::RegisterBenchmark("PropertyStoreCopy40/engine", PropertyStoreCopy40_engine);
    benchmark::RegisterBenchmark("PropertyStoreCopy40/memcpy", PropertyStoreCopy40_memcpy);
    benchmark::RegisterBenchmark("PropertyStoreSetExisting40/engine", PropertyStoreSetExisting40_engine);
    return true;
}();
} // namespace
