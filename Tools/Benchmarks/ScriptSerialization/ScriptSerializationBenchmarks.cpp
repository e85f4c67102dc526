// A script object's fields written and read back through the stream visitors, beside the same data
// moved as a native struct through the same visitors, and beside Mono's BinaryFormatter round trip
// of the same C# object, on Debian's Mono through the embedding library. The object: 20 scalars,
// 10,000 floats, 100 strings, 50 structs and 10 engine-object references (which BinaryFormatter
// stores through a surrogate, as numbers). The script's command lists are cached with
// its script cache, as a loaded script component's are.
//
// Cases:
//   ScriptFieldsRoundTrip/engine          the script object: stream write, then stream read into
//                                         another instance (arrays of the stored length reused)
//   ScriptFieldsRoundTrip/native          the same values in a native struct with a Transfer body
//   ScriptFieldsRoundTrip/binaryformatter BinaryFormatter.Serialize then Deserialize

#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/StreamReadScriptFields.h"
#include "Runtime/Mono/Serialization/StreamWriteScriptFields.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/Benchmarks/Common/ScriptSerializationHost.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kSamples = 10000;
constexpr int kNames = 100;
constexpr int kPoints = 50;
constexpr int kReferences = 10;

using scriptserializationhost::Fail;

struct NativePoint
{
    MOXEL_DECLARE_SERIALIZE(Point)
    float x = 0;
    float y = 0;
    float z = 0;
    std::int32_t id = 0;
};

template <class TransferFunction>
void NativePoint::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(id, "id");
}

struct NativeReference
{
    MOXEL_DECLARE_SERIALIZE(PPtr)
    std::int32_t fileID = 0;
    std::int64_t pathID = 0;
};

template <class TransferFunction>
void NativeReference::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(fileID, "m_FileID");
    transfer.Transfer(pathID, "m_PathID");
}

// The script object's values, stored in the order and form of its fields.
struct NativeMixed
{
    MOXEL_DECLARE_SERIALIZE(MixedObject)
    std::int32_t ints[10] = {};
    float floats[5] = {};
    double real = 0;
    std::int64_t wide = 0;
    bool flag = false;
    std::uint8_t octet = 0;
    std::int16_t small = 0;
    dynamic_array<float> samples;
    dynamic_array<core::string> names;
    dynamic_array<NativePoint> points;
    dynamic_array<NativeReference> references;

    NativeMixed()
        : samples(kMemTempAlloc), names(kMemTempAlloc), points(kMemTempAlloc), references(kMemTempAlloc)
    {
    }

    void Fill()
    {
        for (int i = 0; i < 10; ++i)
            ints[i] = i + 1;
        for (int i = 0; i < 5; ++i)
            floats[i] = i + 0.5f;
        real = 0.25;
        wide = 0x123456789A;
        flag = true;
        octet = 7;
        small = -3;
        samples.resize(kSamples);
        for (int i = 0; i < kSamples; ++i)
            samples[i] = i * 0.5f;
        names.resize(kNames);
        for (int i = 0; i < kNames; ++i)
            names[i] = FormatString("name-%d", i);
        points.resize(kPoints);
        for (int i = 0; i < kPoints; ++i)
            points[i] = {static_cast<float>(i), static_cast<float>(i + 1), static_cast<float>(i + 2), i};
        references.resize(kReferences);
    }
};

template <class TransferFunction>
void NativeMixed::Transfer(TransferFunction& transfer)
{
    static const char* const kIntNames[10] = {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"};
    static const char* const kFloatNames[5] = {"f0", "f1", "f2", "f3", "f4"};
    for (int i = 0; i < 10; ++i)
        transfer.Transfer(ints[i], kIntNames[i]);
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(floats[i], kFloatNames[i]);
    transfer.Transfer(real, "real");
    transfer.Transfer(wide, "wide");
    transfer.Transfer(flag, "flag");
    transfer.Align();
    transfer.Transfer(octet, "octet");
    transfer.Align();
    transfer.Transfer(small, "small");
    transfer.Align();
    transfer.Transfer(samples, "samples");
    transfer.Transfer(names, "names");
    transfer.Transfer(points, "points");
    transfer.Transfer(references, "references");
}

struct BenchmarkHost
{
    MonoClass* mixed = nullptr;
    MonoScriptCache* cache = nullptr;
    MonoObject* source = nullptr;
    MonoObject* copy = nullptr;
    MonoObject* formatted = nullptr;
    MonoMethod* roundTrip = nullptr;
};
BenchmarkHost s_Host;

MonoObject* NewPinnedMixed()
{
    void* arguments[] = {const_cast<int*>(&kSamples), const_cast<int*>(&kNames), const_cast<int*>(&kPoints),
                         const_cast<int*>(&kReferences)};
    MonoObject* object = scriptserializationhost::NewPinnedFilled(s_Host.mixed, arguments, 4);
    if (object == nullptr)
        Fail("the mixed object could not be made and filled");
    return object;
}

void StartHost()
{
    MonoImage* image = scriptserializationhost::StartHost("ScriptSerializationBenchmarks");
    s_Host.mixed = mono_class_from_name(image, "MoxelBenchmarks", "MixedObject");
    MonoClass* formatter = mono_class_from_name(image, "MoxelBenchmarks", "Formatter");
    s_Host.roundTrip =
        formatter != nullptr ? mono_class_get_method_from_name(formatter, "RoundTrip", 1) : nullptr;
    if (s_Host.mixed == nullptr || s_Host.roundTrip == nullptr)
        Fail("the benchmark classes are missing");
    s_Host.cache = new MonoScriptCache(s_Host.mixed, 0);
    s_Host.source = NewPinnedMixed();
    s_Host.copy = NewPinnedMixed();
    s_Host.formatted = NewPinnedMixed();

    // Ten live game objects for the references of the written and the formatted object.
    MonoClassField* referencesField = mono_class_get_field_from_name(s_Host.mixed, "references");
    MonoArray* references = nullptr;
    MonoArray* formattedReferences = nullptr;
    mono_field_get_value(s_Host.source, referencesField, &references);
    mono_field_get_value(s_Host.formatted, referencesField, &formattedReferences);
    for (int i = 0; i < kReferences; ++i)
    {
        auto* go = static_cast<GameObject*>(
            ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (go == nullptr)
            Fail("a game object could not be made");
        go->Reset();
        go->AwakeFromLoad(kDefaultAwakeFromLoad);
        SetScriptingArrayObjectElement(references, i, ScriptingWrapperForObject(go));
        SetScriptingArrayObjectElement(formattedReferences, i, ScriptingWrapperForObject(go));
    }
}

void WriteScriptFields(dynamic_array<std::uint8_t>& bytes)
{
    bytes.clear();
    MemoryBufferCacheWriter cacher(bytes);
    StreamWriteTransfer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    TransferScriptFieldsStreamWrite(writer, s_Host.source, s_Host.mixed, s_Host.cache);
    writer.GetCachedWriter().Finish();
}

void ReadScriptFields(const dynamic_array<std::uint8_t>& bytes)
{
    MemoryBufferCacheReader cacher(bytes);
    StreamReadTransfer reader;
    reader.SetupRead(kNoTransferFlags, kMemTempAlloc);
    reader.Bind(cacher, 0, bytes.size());
    TransferScriptFieldsStreamRead(reader, s_Host.copy, s_Host.mixed, s_Host.cache);
    reader.EndRead();
}

template <typename T>
void WriteNative(T& value, dynamic_array<std::uint8_t>& bytes)
{
    bytes.clear();
    MemoryBufferCacheWriter cacher(bytes);
    StreamWriteTransfer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    value.Transfer(writer);
    writer.GetCachedWriter().Finish();
}

template <typename T>
void ReadNative(T& value, const dynamic_array<std::uint8_t>& bytes)
{
    MemoryBufferCacheReader cacher(bytes);
    StreamReadTransfer reader;
    reader.SetupRead(kNoTransferFlags, kMemTempAlloc);
    reader.Bind(cacher, 0, bytes.size());
    value.Transfer(reader);
    reader.EndRead();
}

void EngineRoundTrip(benchmark::State& state)
{
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        WriteScriptFields(bytes);
        ReadScriptFields(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void NativeRoundTrip(benchmark::State& state)
{
    NativeMixed source;
    source.Fill();
    NativeMixed copy;
    copy.Fill();
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        WriteNative(source, bytes);
        ReadNative(copy, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

int FormatterRoundTrip()
{
    void* arguments[] = {s_Host.formatted};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(s_Host.roundTrip, nullptr, arguments, &exception);
    if (exception != nullptr || result == nullptr)
        Fail("the BinaryFormatter round trip threw");
    return *static_cast<const int*>(mono_object_unbox(result));
}

void BinaryFormatterRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatterRoundTrip());
}

// The three sides move the same values: the script object's bytes equal the native struct's
// (references apart, which name live objects), and BinaryFormatter's copy has the same checksum.
void CheckSides()
{
    dynamic_array<std::uint8_t> script(kMemTempAlloc);
    WriteScriptFields(script);
    NativeMixed native;
    native.Fill();
    dynamic_array<std::uint8_t> nativeBytes(kMemTempAlloc);
    WriteNative(native, nativeBytes);
    const size_t referenceBytes = kReferences * 12;
    if (script.size() != nativeBytes.size() ||
        std::memcmp(script.data(), nativeBytes.data(), script.size() - referenceBytes) != 0)
        Fail("the script object and the native struct store different bytes");
    ReadScriptFields(script);
    dynamic_array<std::uint8_t> copied(kMemTempAlloc);
    std::swap(s_Host.source, s_Host.copy);
    WriteScriptFields(copied);
    std::swap(s_Host.source, s_Host.copy);
    if (copied.size() != script.size() || std::memcmp(copied.data(), script.data(), script.size()) != 0)
        Fail("the script object read back differs");
    MonoMethod* checksum = mono_class_get_method_from_name(s_Host.mixed, "Checksum", 0);
    MonoObject* exception = nullptr;
    MonoObject* expected = mono_runtime_invoke(checksum, s_Host.formatted, nullptr, &exception);
    if (exception != nullptr || FormatterRoundTrip() != *static_cast<const int*>(mono_object_unbox(expected)))
        Fail("the BinaryFormatter copy differs");
}
} // namespace

int main(int argc, char** argv)
{
    StartHost();
    CheckSides();
    benchmark::RegisterBenchmark("ScriptFieldsRoundTrip/engine", EngineRoundTrip);
    benchmark::RegisterBenchmark("ScriptFieldsRoundTrip/native", NativeRoundTrip);
    benchmark::RegisterBenchmark("ScriptFieldsRoundTrip/binaryformatter", BinaryFormatterRoundTrip);
    return RunRegisteredBenchmarks(argc, argv);
}
