// WriteFuzzCorpus: writes the seed inputs of every fuzz target, one folder per target under the
// folder it is given (Tools/Fuzz/Corpus), replacing what is there. Seeds are made by the engine's
// own writers wherever it has one (the archive writer, the LZ4 compressor, the serialized-file
// writer, the stream writer, the type tree's blob writer, the boot configuration, cache info and
// player-prefs writers, base64 and UTF-8), by the xz tool for LZMA, and by the test writers for the
// older formats nothing in the engine writes any more. Run it by hand when a format changes:
//
//   cmake --build --preset fuzz --target WriteFuzzCorpus && build/fuzz/Tools/Fuzz/WriteFuzzCorpus Tools/Fuzz/Corpus
//
// Seeds stay small (a few KiB): libFuzzer mutates small inputs fastest.

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Archive/Tests/ArchiveByteBuilder.h"
#include "Runtime/Archive/Tests/ArchiveMutation.h"
#include "Runtime/Assets/CacheFolders.h"
#include "Runtime/BaseClasses/BootConfigData.h"
#include "Runtime/Player/PlayerPrefsStore.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/Tests/SerializedFileMutation.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/ShaderExpression/Tests/ExpressionMutation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/Utilities/UTF8.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"
#include "Tools/Fuzz/FuzzObjectModel.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

std::string s_Root;
int s_Failures = 0;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "WriteFuzzCorpus: %s\n", what.c_str());
    ++s_Failures;
}

Bytes FromText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Concatenate(const Bytes& head, const Bytes& tail)
{
    Bytes all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

std::string TargetFolder(const char* target)
{
    const std::string folder = s_Root + "/" + target;
    mkdir(folder.c_str(), 0755);
    return folder;
}

void Put(const char* target, const char* seed, const Bytes& bytes)
{
    const std::string path = TargetFolder(target) + "/" + seed;
    if (!fuzz::WriteWholeFile(path, bytes.data(), bytes.size()))
        Fail("cannot write " + path);
}

Bytes ReadFile(const std::string& path)
{
    Bytes bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    std::uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// Text of several scripts, so that every length of UTF-8 sequence appears.
const char kMixedText[] = "Moxel: caf\xC3\xA9, \xCE\xB1\xCE\xB2\xCE\xB3, \xE6\x97\xA5\xE6\x9C\xAC, "
                          "\xF0\x9F\x8E\xAE \xF0\x90\x8D\x88 end";

void WriteTextSeeds()
{
    Put("UTF8Fuzz", "ascii", FromText("plain ASCII text, 0123456789"));
    Put("UTF8Fuzz", "mixed", FromText(kMixedText));
    // The UTF-16 writer's output for a pair, a lone surrogate and a character of the BMP.
    const std::uint16_t units[] = {0xD83C, 0xDFAE, 0xD800, 0x0041, 0x65E5};
    core::string written;
    ConvertUTF16toUTF8(units, 5, written);
    Put("UTF8Fuzz", "from-utf16", FromText(std::string(written.c_str(), written.size())));

    for (int lineLength : {0, 76})
    {
        core::string encoded;
        Base64Encode(reinterpret_cast<const std::uint8_t*>(kMixedText), sizeof(kMixedText) - 1, encoded,
                     lineLength, core::string("\r\n"));
        // The first byte is the decoder's capacity.
        Put("Base64Fuzz", lineLength == 0 ? "one-line" : "lines",
            Concatenate({static_cast<std::uint8_t>(lineLength + 8)}, FromText(encoded.c_str())));
    }

    const char* const paths[] = {"/data/levels/../shared/./level0.assets", "C:\\Games\\Moxel\\Data\\boot.config",
                                 "\\\\?\\UNC\\server\\share\\a//b/c/", "../../outside/./x.txt", "mem:/a/b.bundle"};
    int index = 0;
    for (const char* path : paths)
    {
        const std::string name = "path-" + std::to_string(index);
        Put("PathNameFuzz", name.c_str(), Concatenate({static_cast<std::uint8_t>(index++ % 2)}, FromText(path)));
    }
}

// Archives of a few small nodes through the archive writer: stored, LZ4 in chunks, the block info
// in front (with the temporary file) or at the end.
void WriteEngineArchives()
{
    const std::string folder = fuzz::Scratch().Path();
    const std::string sharedAssets(reinterpret_cast<const char*>(testtools::RepetitiveText(900).data()), 900);
    struct Layout
    {
        const char* seed;
        int compression;
        bool temporaryFile;
    } layouts[] = {{"stored.archive", kCompressionNone, true},
                   {"lz4-chunks.archive", kCompressionLZ4, true},
                   {"lz4-info-at-end.archive", kCompressionLZ4, false}};
    for (const Layout& layout : layouts)
    {
        const std::string path = folder + "/" + layout.seed;
        ArchiveStorageWriter writer;
        bool ok = writer.Create(path.c_str(), layout.temporaryFile) &&
                  writer.BeginChunkedBlock(layout.compression, 5, 256) &&
                  writer.AddNodeWithData("CAB-1", kArchiveNodeSerializedFile, sharedAssets.data(), sharedAssets.size()) &&
                  writer.AddNodeWithData("CAB-1.resS", 0, kMixedText, sizeof(kMixedText)) &&
                  writer.AddNodeWithData("folder/readme", 0, "text", 4) && writer.Finish(nullptr);
        const Bytes bytes = ReadFile(path);
        if (!ok || bytes.empty())
        {
            Fail(std::string("the archive writer failed on ") + layout.seed);
            continue;
        }
        Put("ArchiveReaderFuzz", layout.seed, bytes);
        Put("ArchiveHeaderFuzz", layout.seed, bytes);
        // Fed in pieces of 2441 bytes and recompressed with LZ4, or in pieces of 62 bytes and
        // copied uncompressed.
        Put("ArchiveConverterFuzz", (std::string("to-lz4-") + layout.seed).c_str(), Concatenate({40, 0}, bytes));
        Put("ArchiveConverterFuzz", (std::string("to-stored-") + layout.seed).c_str(), Concatenate({1, 1}, bytes));
    }
}

// LZMA is read but never written by the engine: a "MoxelFS" archive of one LZMA block and a
// "MoxelWeb" file, both compressed by xz.
void WriteLZMAArchives()
{
    const testtools::Bytes payload = testtools::RepetitiveText(1500);
    testtools::Bytes block;
    if (!testtools::MakeLZMABlockWithXz(payload, block, "-1"))
    {
        Fail("xz is needed for the LZMA seeds");
        return;
    }
    ArchiveBytes info;
    info.Zeros(16).U32(1).U32(static_cast<std::uint32_t>(payload.size()));
    info.U32(static_cast<std::uint32_t>(block.size())).U16(kCompressionLZMA);
    info.U32(2).U64(0).U64(1000).U32(4).Str("CAB-2").U64(1000).U64(500).U32(0).Str("CAB-2.resource");
    ArchiveBytes fs;
    fs.Str("MoxelFS").U32(6).Str("5.x.x").Str("0000.0.0f0");
    const std::uint64_t headerSize = fs.Size() + 8 + 12;
    fs.U64(headerSize + info.Size() + block.size());
    fs.U32(static_cast<std::uint32_t>(info.Size())).U32(static_cast<std::uint32_t>(info.Size()));
    fs.U32(kArchiveBlocksInfoHasDirectory);
    const std::string archive = fs.Bytes() + info.Bytes() + std::string(block.begin(), block.end());
    Put("ArchiveReaderFuzz", "lzma-block.archive", FromText(archive));
    Put("ArchiveHeaderFuzz", "lzma-block.archive", FromText(archive));
    Put("ArchiveConverterFuzz", "to-lz4-lzma-block.archive", Concatenate({3, 0}, FromText(archive)));

    // The legacy web data: its directory, then the nodes; the whole stream as xz writes it.
    const std::string mainData(600, 'm');
    const std::string level(payload.begin(), payload.begin() + 300);
    const std::uint32_t directorySize = 4 + (8 + 9) + (13 + 9);
    ArchiveBytes data;
    data.U32(2).Str("mainData").U32(directorySize).U32(static_cast<std::uint32_t>(mainData.size()));
    data.Str("level0.assets").U32(directorySize + static_cast<std::uint32_t>(mainData.size()));
    data.U32(static_cast<std::uint32_t>(level.size())).Raw(mainData).Raw(level);
    testtools::Bytes stream;
    if (!testtools::RunToolOnBytes("xz --format=lzma -c -q -1", testtools::Bytes(data.Bytes().begin(), data.Bytes().end()),
                                   stream))
    {
        Fail("xz could not compress the web seed");
        return;
    }
    for (int pass = 0, size = 0; pass < 2; ++pass)
    {
        ArchiveBytes web;
        web.Str("MoxelWeb").U32(3).Str("2.x.x").Str("3.5.7f6").U32(0).U32(static_cast<std::uint32_t>(size)).U32(1);
        web.U32(1).U32(static_cast<std::uint32_t>(stream.size())).U32(static_cast<std::uint32_t>(data.Size()));
        web.U32(static_cast<std::uint32_t>(size + stream.size())).U32(0);
        size = static_cast<int>(web.Size());
        if (pass == 1)
        {
            const std::string file = web.Bytes() + std::string(stream.begin(), stream.end());
            Put("ArchiveReaderFuzz", "legacy-web.archive", FromText(file));
            Put("ArchiveHeaderFuzz", "legacy-web.archive", FromText(file));
        }
    }
    // The hand-made heads of every signature the section readers know.
    int index = 0;
    for (const std::string& head : archivetest::SeedArchives())
        Put("ArchiveHeaderFuzz", ("head-" + std::to_string(index++)).c_str(), FromText(head));
}

void WriteCodecSeeds()
{
    const testtools::Bytes input = testtools::RepetitiveText(3000);
    Compressor* compressor = CreateCompressor(kCompressionLZ4, kMemTempAlloc);
    Bytes lz4(compressor->GetMaxCompressedSize(input.size()));
    std::uint64_t size = lz4.size();
    if (compressor->CompressBlock(input.data(), input.size(), lz4.data(), &size, 5))
    {
        lz4.resize(size);
        // Choice byte (even: LZ4), then the decoded size as two bytes.
        Put("DecompressorFuzz", "lz4", Concatenate({0x00, 0x0B, 0xB8}, lz4));
    }
    else
        Fail("the LZ4 compressor failed");
    MOXEL_DELETE(compressor, kMemTempAlloc);

    testtools::Bytes lzma;
    if (testtools::MakeLZMABlockWithXz(input, lzma, "-1"))
    {
        Put("DecompressorFuzz", "lzma", Concatenate({0x01, 0x0B, 0xB8}, Bytes(lzma.begin(), lzma.end())));
        Put("DecompressorFuzz", "lzma-in-steps", Concatenate({0x0B, 0x0B, 0xB8}, Bytes(lzma.begin(), lzma.end())));
    }
    else
        Fail("xz is needed for the LZMA seeds");
}

// The stream form of a manifest: stored the way the editor writes it, read, then written again
// through the engine's stream writer.
Bytes ManifestStreamForm(AssetBundleManifest& manifest)
{
    serializedtest::ByteWriter out(false);
    auto text = [&out](const std::string& value)
    {
        out.I32(static_cast<std::int32_t>(value.size()));
        for (char c : value)
            out.U8(static_cast<std::uint8_t>(c));
        out.Align4();
    };
    text("AssetBundles");
    const char* const names[] = {"characters", "environment/forest", "shared", "ui"};
    out.I32(4);
    for (int i = 0; i < 4; ++i)
    {
        out.I32(i);
        text(names[i]);
    }
    out.I32(1);
    out.I32(3);
    const std::vector<std::vector<std::int32_t>> dependencies = {{2}, {2, 0}, {}, {1, 0}};
    out.I32(4);
    for (int i = 0; i < 4; ++i)
    {
        out.I32(i);
        for (int b = 0; b < 16; ++b)
            out.U8(static_cast<std::uint8_t>(i * 16 + b));
        out.I32(static_cast<std::int32_t>(dependencies[i].size()));
        for (std::int32_t index : dependencies[i])
            out.I32(index);
    }
    dynamic_array<std::uint8_t> stored(kMemTempAlloc);
    stored.assign(out.Get().data(), out.Get().data() + out.Get().size());
    MemoryBufferCacheReader reader(stored);
    StreamReadTransfer read;
    read.SetupRead(kNoTransferFlags, manifest.GetMemoryLabel());
    read.Bind(reader, 0, stored.size());
    manifest.VirtualTransferStreamRead(read);
    read.EndRead();

    dynamic_array<std::uint8_t> written(kMemTempAlloc);
    MemoryBufferCacheWriter writer(written);
    StreamWriteTransfer write;
    write.SetupWrite(kNoTransferFlags, 0, 0).Init(writer);
    manifest.VirtualTransferStreamWrite(write);
    write.GetCachedWriter().Finish();
    return Bytes(written.begin(), written.end());
}

void WriteSerializedSeeds()
{
    auto* manifest = static_cast<AssetBundleManifest*>(
        ProduceObject(TypeOf<AssetBundleManifest>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Bytes manifestBytes = ManifestStreamForm(*manifest);
    for (std::uint8_t reader : {0, 2})
        Put("AssetBundleManifestFuzz", reader == 0 ? "stream" : "safe-read", Concatenate({reader}, manifestBytes));

    auto* text = static_cast<TextAsset*>(ProduceObject(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    text->SetName("notes");
    text->SetScript(core::string(kMixedText));
    auto* asset = static_cast<serializedtest::SerializedTestAsset*>(ProduceObject(
        TypeOf<serializedtest::SerializedTestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    asset->m_Value = 42;
    asset->m_Text = "test asset";
    asset->m_Scale = 0.5f;

    SerializedFileWriter writer;
    dynamic_array<std::uint8_t> file(kMemTempAlloc);
    // (The test asset has no stream writer of its own: the test writer's seeds below hold it.)
    if (writer.AddObject(*text, 1) && writer.AddObject(*manifest, 2) && writer.WriteToMemory(file))
        Put("SerializedFileFuzz", "engine-writer.assets", Bytes(file.begin(), file.end()));
    else
        Fail("the serialized-file writer failed");

    // The type trees of those classes in the blob form, either byte order (the first byte picks
    // format version 17 and the order).
    for (Object* object : {static_cast<Object*>(manifest), static_cast<Object*>(text), static_cast<Object*>(asset)})
    {
        TypeTree tree;
        dynamic_array<std::uint8_t> blob(kMemTempAlloc);
        for (bool swapped : {false, true})
        {
            blob.clear();
            if (!GenerateTypeTree(*object, tree, kNoTransferFlags) || !tree.WriteBlob(blob, swapped))
            {
                Fail("a type tree could not be written");
                continue;
            }
            const std::uint8_t choice = static_cast<std::uint8_t>(6 | (swapped ? 0x80 : 0));
            const std::string seed = std::string(object->GetTypeInfo()->name) + (swapped ? "-swapped" : "");
            Put("TypeTreeFuzz", seed.c_str(), Concatenate({choice}, Bytes(blob.begin(), blob.end())));
        }
    }
    DeleteObject(manifest);
    DeleteObject(text);
    DeleteObject(asset);

    // Older format versions, both byte orders, with the recursive tree form below version 10.
    for (std::uint32_t version : {5u, 9u, 14u})
    {
        for (bool bigEndian : {false, true})
        {
            const std::string seed = "test-writer-v" + std::to_string(version) + (bigEndian ? "-big" : "");
            Put("SerializedFileFuzz", seed.c_str(),
                serializedtest::WriteSerializedFile(serializedtest::AssetFile(version, bigEndian)));
        }
    }
    serializedtest::ByteWriter recursive(false);
    serializedtest::WriteRecursiveTree(recursive, serializedtest::AssetTree(), 9);
    Put("TypeTreeFuzz", "recursive-v9", Concatenate({2}, recursive.Get()));
}

void WriteSettingsSeeds()
{
    const std::string folder = fuzz::Scratch().Path();
    BootConfigData config(kMemTempAlloc);
    config.AddText("gfx-enable-gfx-jobs=1\nwait-for-native-debugger=0\nscripting-runtime-version=latest\n"
                   "player-connection-ip=127.0.0.1\nvr-enabled=\n",
                   nullptr, 0);
    const std::string configPath = folder + "/boot.config";
    if (config.WriteFile(configPath.c_str()))
    {
        // The command line after the file's NUL: an option with a value and one without.
        const Bytes arguments = {'\0', '-', 'b', 'a', 't', 'c', 'h', 'm', 'o', 'd', 'e', '\0', '-', 'l',
                                 'o', 'g', 'F', 'i', 'l', 'e', '\0', '/', 't', 'm', 'p', '/', 'l'};
        Put("BootConfigFuzz", "boot.config", ReadFile(configPath));
        Put("BootConfigFuzz", "with-command-line", Concatenate(ReadFile(configPath), arguments));
    }
    else
        Fail("the boot configuration could not be written");

    const core::string cacheFolder(folder.c_str());
    if (WriteCacheInfoFile(cacheFolder, 1767225600, 1764547200))
        Put("CacheInfoFuzz", "cache-info", ReadFile(folder + "/" + kCacheInfoFileName));
    else
        Fail("the cache info file could not be written");
    CacheFileNames names;
    names.push_back(core::string(kCacheDataFileName));
    names.push_back(core::string("extra.resS"));
    if (WriteVersionInfo(cacheFolder, names, 1764547200) != 0)
        Put("CacheInfoFuzz", "version-info", ReadFile(folder + "/" + kCacheInfoFileName));
    else
        Fail("the version info file could not be written");

    PlayerPrefsStore prefs;
    prefs.SetInt(core::string("Screenmanager Resolution Width"), 1280);
    prefs.SetString(core::string("player name"), core::string(kMixedText));
    prefs.SetString(core::string("markup"), core::string("<a href=\"x\">&amp;</a>"));
    const std::string prefsPath = folder + "/prefs";
    if (prefs.WriteToFile(prefsPath.c_str()))
        Put("PlayerPrefsFuzz", "prefs", ReadFile(prefsPath));
    else
        Fail("the player prefs could not be written");
}

// The expression tests' seed texts, which between them reach every construct of the language.
void WriteExpressionSeeds()
{
    int index = 0;
    for (const std::string& text : expressiontest::SeedTexts())
        Put("ShaderExpressionFuzz", ("text-" + std::to_string(index++)).c_str(), FromText(text));
}
// Passes of the data writer's built-in shaders in either byte order (the first byte picks the
// reader): the lit shader's (keyword variants, parameters, channel bindings) and the clear
// shader's last (colour mask, depth and stencil state).
void WriteShaderPassSeeds()
{
    InitPropertyNameTable();
    if (!Shader::RegisterFactory())
    {
        Fail("the shader class did not register");
        return;
    }
    const struct
    {
        BuiltinShaderKind kind;
        const char* seed;
    } shaders[] = {{BuiltinShaderKind::kLit, "lit"}, {BuiltinShaderKind::kClear, "clear"}};
    for (const auto& entry : shaders)
    {
        auto* shader = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
        if (shader == nullptr || !FillBuiltinShader(*shader, entry.kind) ||
            shader->GetParsedForm()->m_SubShaders.empty() || shader->GetParsedForm()->m_SubShaders[0].m_Passes.empty())
        {
            Fail(std::string("the built-in shader ") + entry.seed + " could not be made");
            if (shader != nullptr)
                DeleteObject(shader);
            continue;
        }
        SerializedPass& pass = shader->GetParsedForm()->m_SubShaders[0].m_Passes.back();
        for (bool swapped : {false, true})
        {
            const TestBytes bytes = swapped ? WriteToBytes<SwappedStreamWriteTransfer>(pass) : WriteToBytes(pass);
            const std::string seed = std::string(entry.seed) + (swapped ? "-swapped" : "");
            Put("ShaderPassFuzz", seed.c_str(),
                Concatenate({static_cast<std::uint8_t>(swapped ? 1 : 0)}, Bytes(bytes.begin(), bytes.end())));
        }
        DeleteObject(shader);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    s_Root = argv[1];
    mkdir(s_Root.c_str(), 0755);
    fuzz::StartRuntime(false);
    if (!fuzz::Scratch().IsValid() || !fuzz::StartObjectModel() ||
        CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr) == nullptr)
    {
        std::fprintf(stderr, "WriteFuzzCorpus: the engine did not start\n");
        return 2;
    }
    WriteTextSeeds();
    WriteEngineArchives();
    WriteLZMAArchives();
    WriteCodecSeeds();
    WriteSerializedSeeds();
    WriteSettingsSeeds();
    WriteExpressionSeeds();
    WriteShaderPassSeeds();
    return s_Failures == 0 ? 0 : 1;
}
