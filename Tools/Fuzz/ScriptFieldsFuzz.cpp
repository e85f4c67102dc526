// Stored script fields on any bytes, over Debian's Mono through the embedding library: the first
// byte picks the reader (the stream reader, the byte-swapped one, or the safe reader under the
// stored tree of the class itself or of an older form of it, in either byte order), the rest is
// the stored data of a script object of every field kind. Whatever was read, the object's fields
// written again read back into a new object unchanged and stay inside their bytes.
//
// The seeds need the scripting runtime this target brings up, so it writes them itself: run it
// with MOXEL_FUZZ_WRITE_SEEDS=<folder> (and no other argument) to write them there and stop.

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/Serialization/SafeReadScriptFields.h"
#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"
#include "Runtime/Mono/Serialization/StreamReadScriptFields.h"
#include "Runtime/Mono/Serialization/StreamWriteScriptFields.h"
#include "Runtime/Mono/Serialization/TypeTreeScriptFields.h"
#include "Runtime/Mono/Tests/ScriptingHostStart.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferConverters.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
typedef dynamic_array<std::uint8_t> Bytes;

struct Host
{
    MonoClass* fields = nullptr;
    MonoClass* older = nullptr;
    TypeTree ownTree;
    TypeTree olderTree;
};
Host* s_Host = nullptr;

[[noreturn]] void Fail(const char* why)
{
    std::fprintf(stderr, "ScriptFieldsFuzz: %s\n", why);
    std::abort();
}

MonoObject* NewInstance(MonoClass* klass, bool fill)
{
    MonoObject* instance = NewScriptingObject(klass);
    FUZZ_CHECK(instance != nullptr);
    CallDefaultConstructorLogged(instance);
    if (fill)
    {
        MonoMethod* method = mono_class_get_method_from_name(klass, "Fill", 0);
        MonoObject* exception = nullptr;
        if (method != nullptr)
            mono_runtime_invoke(method, instance, nullptr, &exception);
        FUZZ_CHECK(exception == nullptr);
    }
    return instance;
}

void BuildTree(MonoObject* instance, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, kNoTransferFlags, nullptr, 0);
    builder.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoMetaFlags);
    TransferScriptFieldsTypeTree(builder, instance, mono_object_get_class(instance), nullptr);
    builder.EndTransfer();
    if (builder.HasFailed())
        Fail("a script class's tree could not be built");
}

Bytes Write(MonoObject* instance)
{
    Bytes out(kMemTempAlloc);
    MemoryBufferCacheWriter cacher(out);
    StreamWriteTransfer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    TransferScriptFieldsStreamWrite(writer, instance, mono_object_get_class(instance), nullptr);
    FUZZ_CHECK(writer.GetCachedWriter().Finish());
    return out;
}

template <class Reader>
void StreamRead(MonoObject* instance, const Bytes& bytes, TransferFlags flags, bool mustFit)
{
    MemoryBufferCacheReader cacher(bytes);
    Reader reader;
    reader.SetupRead(flags, kMemTempAlloc);
    reader.Bind(cacher, 0, bytes.size());
    if constexpr (Reader::kSwapsBytes)
        TransferScriptFieldsSwappedRead(reader, instance, mono_object_get_class(instance), nullptr);
    else
        TransferScriptFieldsStreamRead(reader, instance, mono_object_get_class(instance), nullptr);
    const bool outOfBounds = reader.IsOutOfBounds();
    const std::uint64_t consumed = reader.EndRead();
    FUZZ_CHECK(outOfBounds || consumed <= bytes.size());
    if (mustFit)
        FUZZ_CHECK(!outOfBounds && consumed == bytes.size());
}

void SafeRead(MonoObject* instance, const TypeTree& tree, const Bytes& bytes, TransferFlags flags)
{
    MemoryBufferCacheReader cacher(bytes);
    SafeReadTransfer reader;
    FUZZ_CHECK(reader.BeginObject(tree.Root(), 0, bytes.size(), flags, kMemTempAlloc));
    reader.Bind(cacher);
    if (reader.BeginField("Base", "MonoBehaviour", nullptr, true) != SafeReadTransfer::kFieldAbsent)
    {
        TransferScriptFieldsSafeRead(reader, instance, mono_object_get_class(instance), nullptr);
        reader.EndField();
    }
    reader.EndRead();
}

// One seed per reader, each the written fields of a filled object (of the older class for the
// safe reads under its tree) behind the choice byte.
void WriteSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        std::uint8_t choice;
        MonoClass* Host::*klass;
    } seeds[] = {{"stream", 0, &Host::fields},
                 {"swapped", 1, &Host::fields},
                 {"safe-own", 2, &Host::fields},
                 {"safe-older", 6, &Host::older},
                 {"safe-own-swapped", 10, &Host::fields},
                 {"stream-over-filled", 16, &Host::fields}};
    for (const auto& seed : seeds)
    {
        Bytes bytes(kMemTempAlloc);
        bytes.push_back(seed.choice);
        const Bytes written = Write(NewInstance(s_Host->*(seed.klass), true));
        bytes.insert(bytes.end(), written.begin(), written.end());
        const std::string path = std::string(folder) + "/" + seed.name;
        if (!fuzz::WriteWholeFile(path, bytes.data(), bytes.size()))
            Fail("a seed could not be written");
    }
}
} // namespace

// The runtime lives until the process ends, so the blocks it keeps for itself are still held at
// exit; those are its own, not leaks of the readers.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    if (scriptinghost::StartRuntime(MOXEL_FUZZ_MONO_LIBRARY, "ScriptFieldsFuzz") == nullptr ||
        !scriptinghost::StartObjectModel())
        Fail("the scripting runtime did not start");
    MonoManager* manager =
        scriptinghost::StartManagerWithLibraries(MOXEL_FUZZ_SCRIPT_FOLDER, {"ScriptFieldsFuzz.dll"});
    if (manager == nullptr || manager->GetEngineImage() == nullptr)
        Fail("the engine assembly did not load");
    InitializeScriptSerialization();
    ResetScriptSerializationTables();
    InitializeTypeConverterTable();
    RegisterTypeConverters();
    InitializeRenamedFieldMap();
    RegisterRenamedField("ScriptFields", "single2", "many");

    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), MOXEL_FUZZ_SCRIPT_FOLDER
                                                       "/Managed/ScriptFieldsFuzz.dll");
    MonoImage* image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    s_Host = new Host;
    s_Host->fields = image != nullptr ? mono_class_from_name(image, "MoxelFuzz", "ScriptFields") : nullptr;
    s_Host->older =
        image != nullptr ? mono_class_from_name(image, "MoxelFuzz", "OlderScriptFields") : nullptr;
    if (s_Host->fields == nullptr || s_Host->older == nullptr)
        Fail("the script classes are missing");
    BuildTree(NewInstance(s_Host->fields, true), s_Host->ownTree);
    BuildTree(NewInstance(s_Host->older, true), s_Host->olderTree);
    if (const char* folder = std::getenv("MOXEL_FUZZ_WRITE_SEEDS"))
    {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const std::uint8_t choice = input.TakeByte();
    Bytes payload(kMemTempAlloc);
    payload.assign(input.Rest(), input.Rest() + input.RestSize());
    const TransferFlags swapped = (choice & 8) != 0 ? kTransferSwapEndianess : kNoTransferFlags;

    MonoObject* instance = NewInstance(s_Host->fields, (choice & 16) != 0);
    switch (choice % 3)
    {
    case 0:
        StreamRead<StreamReadTransfer>(instance, payload, kNoTransferFlags, false);
        break;
    case 1:
        StreamRead<SwappedStreamReadTransfer>(instance, payload, kTransferSwapEndianess, false);
        break;
    default:
        SafeRead(instance, (choice & 4) != 0 ? s_Host->olderTree : s_Host->ownTree, payload, swapped);
        break;
    }

    // What was read is a state the fields can be stored in and read back from unchanged.
    const Bytes written = Write(instance);
    MonoObject* copy = NewInstance(s_Host->fields, false);
    StreamRead<StreamReadTransfer>(copy, written, kNoTransferFlags, true);
    const Bytes again = Write(copy);
    FUZZ_CHECK(again.size() == written.size() &&
               (written.empty() || std::memcmp(again.data(), written.data(), written.size()) == 0));
    return 0;
}
