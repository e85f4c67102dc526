#pragma once
// Test helper shared by the reader's mutation test and the SerializedFileFuzz target: seed files of
// several format versions and both byte orders, deterministic mutations of them, and one open and
// read of every object of a (possibly damaged) file, checked against the reader's contract. The
// object model must be up with SerializedTestAsset registered.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializedFileTestAsset.h"

namespace serializedtest
{
inline std::vector<Bytes> MutationSeedFiles()
{
    std::vector<Bytes> seeds;
    for (std::uint32_t version : {5u, 8u, 10u, 11u, 14u, 15u, 16u, 17u})
    {
        for (bool bigEndian : {false, true})
        {
            FileDescription file = AssetFile(version, bigEndian);
            file.externals.push_back({"x", {0, 0, 14, 0}, 1, "library/moxel default resources"});
            if (version >= 11)
                file.scriptTypes.push_back({1, 12000});
            seeds.push_back(WriteSerializedFile(file));
        }
    }
    FileDescription noTrees = AssetFile(17, false, false);
    seeds.push_back(WriteSerializedFile(noTrees));
    return seeds;
}

// One to four changes: a byte set at random, a 32-bit word set to an edge value (either byte
// order), a cut, or a copied run.
inline void MutateFile(Bytes& bytes, std::mt19937& random)
{
    static const std::uint32_t kEdgeWords[] = {0,      1,  0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu,
                                               0xFFFF, 20, 17,         114};
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i)
    {
        const size_t at = random() % bytes.size();
        switch (random() % 5)
        {
        case 0:
        case 1:
            bytes[at] = static_cast<std::uint8_t>(random());
            break;
        case 2:
            if (at + 4 <= bytes.size())
            {
                const std::uint32_t word =
                    kEdgeWords[random() % (sizeof(kEdgeWords) / sizeof(kEdgeWords[0]))];
                const bool big = random() % 2 == 0;
                for (int b = 0; b < 4; ++b)
                    bytes[at + b] = static_cast<std::uint8_t>(word >> (big ? 24 - 8 * b : 8 * b));
            }
            break;
        case 3:
            bytes.resize(at);
            break;
        default:
        {
            const size_t length = std::min<size_t>(random() % 32, bytes.size() - at);
            const Bytes run(bytes.begin() + at, bytes.begin() + at + length);
            bytes.insert(bytes.begin() + random() % bytes.size(), run.begin(), run.end());
            break;
        }
        }
    }
}

// Opens the bytes and reads every object into an object of the class readAs picks for its stored
// class (a test asset without it). False when the outcome breaks the reader's contract: an open
// result outside the four, or tables larger than the file could hold.
inline bool ParseAndReadFile(const Bytes& bytes, bool* opened = nullptr,
                             const TypeInfo* (*readAs)(const TypeInfo* stored) = nullptr)
{
    SerializedFile* file = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
    CacheReaderBase* cacher = MOXEL_NEW(VectorCacher, kMemSerialization, bytes, "fuzz.assets");
    const int result = file->OpenWithCacher(cacher, nullptr, 0, 0, -1);
    bool ok = result >= kSerializedFileOpenInvalid && result <= kSerializedFileOpenTooLarge;
    if (opened != nullptr)
        *opened = result == kSerializedFileOpenSuccess;
    if (result == kSerializedFileOpenSuccess)
    {
        // Every object may add at most one type entry of its own.
        ok = ok && file->GetObjects().size() <= bytes.size() / 20 &&
             file->GetTypes().size() <= bytes.size() / 4 + file->GetObjects().size() &&
             file->GetExternalCount() <= bytes.size() && file->GetScriptTypes().size() <= bytes.size();
        for (const SerializedFileObjectEntry& entry : file->GetObjects())
        {
            ok = ok && entry.typeIndex < file->GetTypes().size();
            const TypeInfo* type = readAs != nullptr ? readAs(file->GetObjectTypeUnchecked(entry.localIdentifier))
                                                     : TypeOf<SerializedTestAsset>();
            Object* object = ProduceObject(type, 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            bool usedSafeRead = false;
            TypeTree* tree = nullptr;
            file->ReadObject(entry.localIdentifier, 1, true, &tree, &usedSafeRead, *object);
            FileReference script = {};
            file->GetObjectInfo(entry.localIdentifier, nullptr, &script, nullptr);
            DeleteObject(object);
        }
    }
    file->Release();
    return ok;
}
} // namespace serializedtest
