// Loading many small objects from one serialized file. SerializedFileLoad100k: a file of 100,000
// objects (an int, a short string and a float each, 24 bytes) written by the test writer is
// loaded whole with LoadFileCompletely: opened, every object produced, read, registered and
// woken. SerializedFileLoad100kRanged does the same through LoadFileThreaded with an ID range and
// IntegrateAllThreadedObjects, as a scene load does.
// Anchors:
// - "flatbuffers": the fair peer. The same 100,000 records as a FlatBuffers file (a vector of
//   tables with the int, the string and the float) in the same folder: the file is read from disk
//   into a fresh buffer, verified, and every record becomes one heap object of its own holding its
//   string, as a loader would make them.
// - "flatbuffers-in-memory": the bare read, a second reference: the same buffer held in memory,
//   verified and copied into a reused, pre-sized vector of records.
// - "raw-read": the floor of the work: pread() of the whole serialized file and one memcpy of every
//   object's bytes into its own slot.
// The loaded objects' values and the anchors' records are checked against the written values
// before anything is timed. Objects are deleted and the stream closed outside the timing, on both
// sides.

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestAsset.h"
#include "Tools/Benchmarks/BaseClasses/ObjectModelWorld.h"

namespace
{
using namespace serializedtest;

constexpr std::int64_t kObjectCount = 100000;

// Strings of the anchor's objects take their memory from malloc, like the objects themselves.
template <class T>
struct SystemHeapAllocator
{
    using value_type = T;
    SystemHeapAllocator() = default;
    template <class U>
    SystemHeapAllocator(const SystemHeapAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        void* memory = std::malloc(count * sizeof(T));
        if (memory == nullptr)
            std::abort();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) { std::free(memory); }
    friend bool operator==(const SystemHeapAllocator&, const SystemHeapAllocator&) { return true; }
};
const char kFileName[] = "objects.assets";

struct LoadData
{
    std::string folder;
    std::string absolutePath;
    std::uint64_t fileSize = 0;
    // Where each object's bytes lie in the file, and their size.
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> sizes;
    std::vector<std::int64_t> localIDs;
    bool prepared = false;
    bool ready = false;
};

LoadData* s_Data = nullptr;

std::string ObjectText(std::int64_t local)
{
    char text[16];
    std::snprintf(text, sizeof(text), "n%d", static_cast<int>(local % 1000));
    return text;
}

bool WriteObjectsFile(LoadData& data)
{
    FileDescription file = AssetFile(17, false);
    file.objects.clear();
    for (std::int64_t local = 1; local <= kObjectCount; ++local)
    {
        file.objects.push_back(AssetObject(
            17, local, AssetBytes(static_cast<std::int32_t>(local), ObjectText(local), 0.5f, false)));
        data.localIDs.push_back(local);
    }
    const Bytes bytes = WriteSerializedFile(file);
    // The writer's layout: objects 8-aligned from the data offset that follows the metadata.
    std::vector<std::uint32_t> relative;
    std::uint32_t length = 0;
    for (const ObjectRecord& object : file.objects)
    {
        length = (length + 7) & ~7u;
        relative.push_back(length);
        length += static_cast<std::uint32_t>(object.data.size());
    }
    const std::uint32_t dataOffset =
        (kHeader + static_cast<std::uint32_t>(WriteMetadata(file, relative).size()) + 15) & ~15u;
    for (size_t i = 0; i < file.objects.size(); ++i)
    {
        data.offsets.push_back(dataOffset + relative[i]);
        data.sizes.push_back(static_cast<std::uint32_t>(file.objects[i].data.size()));
    }
    data.absolutePath = data.folder + "/" + kFileName;
    FILE* out = std::fopen(data.absolutePath.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    std::fclose(out);
    data.fileSize = bytes.size();
    return written;
}

bool BringUpEngine(LoadData& data)
{
    const char* folder = EnsureFileWorld();
    if (folder == nullptr)
        return false;
    data.folder = folder;
    return true;
}

// The live objects loaded from files (positive instance IDs); the other cases' objects are made at
// run time and have negative ones.
std::vector<Object*> LoadedObjects()
{
    std::vector<Object*> live;
    InstanceIdMap* map = GetInstanceIdMap();
    for (InstanceIdMap::iterator i = map->begin(); i != map->end(); ++i)
        if (i->value != nullptr && i->key > 0)
            live.push_back(i->value);
    return live;
}

// Deletes the loaded objects and closes the stream (with its destroyed list), so the next load
// reads the file anew.
void ForgetLoad()
{
    const std::vector<Object*> live = LoadedObjects();
    for (Object* object : live)
        DeleteObject(object);
    PersistentObjectManager* manager = GetPersistentObjectManager();
    manager->UnloadStream(core::string(kFileName), true);
    manager->ForgetFileInstanceIDs(core::string(kFileName));
}

void LoadWhole()
{
    GetPersistentObjectManager()->LoadFileCompletely(core::string(kFileName));
}

void LoadRanged(LoadData& data, std::vector<InstanceID>& ids)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    manager->Lock();
    LoadProgress progress;
    manager->LoadFileThreaded(core::string(kFileName), data.localIDs.data(), ids.data(),
                              static_cast<int>(kObjectCount), true, progress);
    manager->IntegrateAllThreadedObjects();
    manager->Unlock();
}

// Every object live with the value and text it was written with.
bool CheckLoaded(const std::vector<InstanceID>& ids)
{
    if (LoadedObjects().size() != static_cast<size_t>(kObjectCount))
        return false;
    for (std::int64_t local = 1; local <= kObjectCount; ++local)
    {
        const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(ids[local - 1]);
        if (found == GetInstanceIdMap()->end() || found->value == nullptr)
            return false;
        const SerializedTestAsset* asset = static_cast<const SerializedTestAsset*>(found->value);
        if (asset->m_Value != local || asset->m_Text != ObjectText(local).c_str())
            return false;
    }
    return true;
}

void RawRead(LoadData& data, std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& objects)
{
    const int fd = open(data.absolutePath.c_str(), O_RDONLY);
    if (fd < 0 || pread(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
        std::abort();
    close(fd);
    // One 32-byte slot per object, as small allocations would get.
    for (size_t i = 0; i < data.offsets.size(); ++i)
        std::memcpy(objects.data() + 32 * i, file.data() + data.offsets[i], data.sizes[i]);
}

bool CheckRawRead(LoadData& data)
{
    std::vector<std::uint8_t> file(data.fileSize);
    std::vector<std::uint8_t> objects(32 * data.offsets.size());
    RawRead(data, file, objects);
    for (std::int64_t local = 1; local <= kObjectCount; ++local)
    {
        std::int32_t value;
        std::memcpy(&value, objects.data() + 32 * (local - 1), 4);
        if (value != local)
            return false;
    }
    return true;
}

bool CheckBothAgree(LoadData& data)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    LoadWhole();
    std::vector<InstanceID> ids;
    for (std::int64_t local = 1; local <= kObjectCount; ++local)
        ids.push_back(manager->PathAndLocalIDToInstanceID(core::string(kFileName), local));
    const bool whole = CheckLoaded(ids);
    ForgetLoad();
    LoadRanged(data, ids);
    const bool ranged = CheckLoaded(ids);
    ForgetLoad();
    return whole && ranged && CheckRawRead(data);
}

bool Prepare()
{
    static LoadData data;
    s_Data = &data;
    if (s_Data->prepared)
        return s_Data->ready;
    s_Data->prepared = true;
    s_Data->ready = BringUpEngine(*s_Data) && WriteObjectsFile(*s_Data) && CheckBothAgree(*s_Data);
    if (!s_Data->ready)
        std::fprintf(stderr, "PersistentLoadingBenchmarks: the objects file could not be loaded and checked; "
                             "nothing was timed\n");
    return s_Data->ready;
}

void EngineLoadWhole(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state)
    {
        LoadWhole();
        state.PauseTiming();
        ForgetLoad();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void EngineLoadRanged(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<InstanceID> ids(kObjectCount, 0);
    for (auto _ : state)
    {
        LoadRanged(*s_Data, ids);
        state.PauseTiming();
        ForgetLoad();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void RawReadAnchor(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<std::uint8_t> file(s_Data->fileSize);
    std::vector<std::uint8_t> objects(32 * s_Data->offsets.size());
    for (auto _ : state)
    {
        RawRead(*s_Data, file, objects);
        benchmark::DoNotOptimize(objects.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// The records as FlatBuffers tables: field 0 the int, field 1 the text, field 2 the float.
constexpr flatbuffers::voffset_t kValueField = 4;
constexpr flatbuffers::voffset_t kTextField = 6;
constexpr flatbuffers::voffset_t kFloatField = 8;
using RecordVector = flatbuffers::Vector<flatbuffers::Offset<flatbuffers::Table>>;

struct FlatRecord
{
    std::int32_t value;
    std::string text;
    float number;
};

std::vector<std::uint8_t> BuildFlatBuffer()
{
    flatbuffers::FlatBufferBuilder builder(4 * 1024 * 1024);
    std::vector<flatbuffers::Offset<flatbuffers::Table>> records;
    records.reserve(kObjectCount);
    for (std::int64_t local = 1; local <= kObjectCount; ++local)
    {
        const flatbuffers::Offset<flatbuffers::String> text = builder.CreateString(ObjectText(local));
        const flatbuffers::uoffset_t start = builder.StartTable();
        builder.AddElement<std::int32_t>(kValueField, static_cast<std::int32_t>(local), 0);
        builder.AddOffset(kTextField, text);
        builder.AddElement<float>(kFloatField, 0.5f, 0.0f);
        records.push_back(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));
    }
    builder.Finish(builder.CreateVector(records));
    return std::vector<std::uint8_t>(builder.GetBufferPointer(),
                                     builder.GetBufferPointer() + builder.GetSize());
}

// False when the buffer does not verify.
bool ReadFlatBuffer(const std::vector<std::uint8_t>& buffer, std::vector<FlatRecord>& out)
{
    flatbuffers::Verifier verifier(buffer.data(), buffer.size());
    if (!verifier.Verify<flatbuffers::uoffset_t>(0))
        return false;
    const RecordVector* records = flatbuffers::GetRoot<RecordVector>(buffer.data());
    if (!verifier.VerifyVector(records))
        return false;
    out.resize(records->size());
    for (flatbuffers::uoffset_t i = 0; i < records->size(); ++i)
    {
        const flatbuffers::Table* record = records->Get(i);
        if (!record->VerifyTableStart(verifier) ||
            !record->VerifyField<std::int32_t>(verifier, kValueField, 4) ||
            !record->VerifyOffset(verifier, kTextField) ||
            !verifier.VerifyString(record->GetPointer<const flatbuffers::String*>(kTextField)) ||
            !record->VerifyField<float>(verifier, kFloatField, 4) || !verifier.EndTable())
            return false;
        out[i].value = record->GetField<std::int32_t>(kValueField, 0);
        const flatbuffers::String* text = record->GetPointer<const flatbuffers::String*>(kTextField);
        out[i].text.assign(text->c_str(), text->size());
        out[i].number = record->GetField<float>(kFloatField, 0.0f);
    }
    return true;
}

const std::vector<std::uint8_t>& FlatBuffer()
{
    static const std::vector<std::uint8_t> s_Buffer = BuildFlatBuffer();
    return s_Buffer;
}

bool CheckFlatRecords(const std::vector<FlatRecord>& records)
{
    if (records.size() != static_cast<size_t>(kObjectCount))
        return false;
    for (std::int64_t local = 1; local <= kObjectCount; ++local)
    {
        const FlatRecord& record = records[static_cast<size_t>(local - 1)];
        if (record.value != local || record.text != ObjectText(local) || record.number != 0.5f)
            return false;
    }
    return true;
}

void FlatBuffersInMemoryAnchor(benchmark::State& state)
{
    const std::vector<std::uint8_t>& buffer = FlatBuffer();
    std::vector<FlatRecord> records;
    if (!ReadFlatBuffer(buffer, records) || !CheckFlatRecords(records))
    {
        state.SkipWithError("the FlatBuffers records did not read back");
        return;
    }
    for (auto _ : state)
    {
        ReadFlatBuffer(buffer, records);
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// One loaded record of the fair anchor: a heap object of its own with its own string, taken from
// the system heap (the engine's allocators are what the other side measures).
struct FlatObject
{
    std::int32_t value;
    std::basic_string<char, std::char_traits<char>, SystemHeapAllocator<char>> text;
    float number;
};

struct FlatFile
{
    std::string path;
    bool written = false;
};

const FlatFile& FlatBuffersFile()
{
    static FlatFile s_File = []
    {
        FlatFile file;
        file.path = s_Data->folder + "/objects.flatbuffers";
        const std::vector<std::uint8_t>& buffer = FlatBuffer();
        FILE* out = std::fopen(file.path.c_str(), "wb");
        if (out != nullptr)
        {
            file.written = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
            file.written = std::fclose(out) == 0 && file.written;
        }
        return file;
    }();
    return s_File;
}

// Reads the file from disk into a fresh buffer, verifies it, and makes one object per record.
// False when the file cannot be read or does not verify.
bool LoadFlatObjects(const std::string& path, std::vector<FlatObject*>& objects)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0)
    {
        close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(size));
    const bool read = buffer != nullptr && pread(fd, buffer, size, 0) == static_cast<ssize_t>(size);
    close(fd);

    bool verified = false;
    if (read)
    {
        flatbuffers::Verifier verifier(buffer, size);
        const RecordVector* records = flatbuffers::GetRoot<RecordVector>(buffer);
        verified = verifier.Verify<flatbuffers::uoffset_t>(0) && verifier.VerifyVector(records);
        for (flatbuffers::uoffset_t i = 0; verified && i < records->size(); ++i)
        {
            const flatbuffers::Table* record = records->Get(i);
            const auto* text = record->GetPointer<const flatbuffers::String*>(kTextField);
            verified = record->VerifyTableStart(verifier) &&
                       record->VerifyField<std::int32_t>(verifier, kValueField, 4) &&
                       record->VerifyOffset(verifier, kTextField) && verifier.VerifyString(text) &&
                       record->VerifyField<float>(verifier, kFloatField, 4) && verifier.EndTable();
            if (!verified)
                break;
            void* memory = std::malloc(sizeof(FlatObject));
            if (memory == nullptr)
            {
                verified = false;
                break;
            }
            objects.push_back(new (memory) FlatObject{record->GetField<std::int32_t>(kValueField, 0),
                                                      {text->c_str(), text->size()},
                                                      record->GetField<float>(kFloatField, 0.0f)});
        }
    }
    std::free(buffer);
    return verified;
}

void DeleteFlatObjects(std::vector<FlatObject*>& objects)
{
    for (FlatObject* object : objects)
    {
        object->~FlatObject();
        std::free(object);
    }
    objects.clear();
}

void FlatBuffersAnchor(benchmark::State& state)
{
    if (!Prepare() || !FlatBuffersFile().written)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    const std::string& path = FlatBuffersFile().path;
    std::vector<FlatObject*> objects;
    objects.reserve(static_cast<size_t>(kObjectCount));
    bool agree = LoadFlatObjects(path, objects) && objects.size() == static_cast<size_t>(kObjectCount);
    for (std::int64_t local = 1; agree && local <= kObjectCount; ++local)
    {
        const FlatObject& object = *objects[static_cast<size_t>(local - 1)];
        agree = object.value == local && object.text == ObjectText(local).c_str() && object.number == 0.5f;
    }
    DeleteFlatObjects(objects);
    if (!agree)
    {
        state.SkipWithError("the FlatBuffers file did not load back");
        return;
    }
    for (auto _ : state)
    {
        const bool loaded = LoadFlatObjects(path, objects);
        benchmark::DoNotOptimize(objects.data());
        state.PauseTiming();
        DeleteFlatObjects(objects);
        state.ResumeTiming();
        if (!loaded)
        {
            state.SkipWithError("the FlatBuffers file did not load");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

BENCHMARK(EngineLoadWhole)
    ->Name("SerializedFileLoad100k/engine")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RawReadAnchor)
    ->Name("SerializedFileLoad100k/raw-read")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(FlatBuffersAnchor)
    ->Name("SerializedFileLoad100k/flatbuffers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(FlatBuffersInMemoryAnchor)
    ->Name("SerializedFileLoad100k/flatbuffers-in-memory")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(FlatBuffersAnchor)
    ->Name("SerializedFileLoad100kRanged/flatbuffers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(EngineLoadRanged)
    ->Name("SerializedFileLoad100kRanged/engine")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RawReadAnchor)
    ->Name("SerializedFileLoad100kRanged/raw-read")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
