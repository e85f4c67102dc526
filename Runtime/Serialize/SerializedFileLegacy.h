#pragma once
// What only older serialized files need: object records of versions up to 16 that describe their
// class partly themselves (resolved into type entries by SerializedFile), the script of version-10
// script objects recovered from the object's bytes, and the class IDs of retired classes with
// their successors. Pure functions apart from the cacher read; safe on any thread.

#include <cstdint>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

class CacheReaderBase;
class TypeTreeIterator;
struct ExternalFileEntry;

constexpr ClassID kMonoBehaviourClassID = 114;
// A script of the default resources file that stands for a retired built-in class.
constexpr std::int64_t kBuiltinScriptLocalIdentifier = 12000;
constexpr ClassID kBuiltinScriptReplacementClassID = 218;
constexpr const char* kDefaultResourcesPath = "library/moxel default resources";

// One object record as stored, before its type is resolved; typeIndex is the entry the record's
// type identifier (versions up to 15) or stored index (version 16) names.
struct LegacyObjectRecord
{
    std::int64_t localIdentifier = 0;
    std::uint32_t byteStart = 0;
    std::uint32_t byteSize = 0;
    std::int32_t type = 0;
    std::int16_t classID = -1;
    std::int16_t scriptTypeIndex = -1;
    std::uint8_t stripped = 0;
    std::int64_t typeIndex = 0;
};

// The successor of a retired class ID, -1 when the ID is not retired.
ClassID GetLegacyClassIDReplacement(ClassID classID);

// The default resources file: GUID words (0, 0, 14, 0), or exactly the path
// "library/moxel default resources".
bool IsDefaultResourcesFile(const ExternalFileEntry& external);

// Finds "m_Script" among the root's children, adding the fixed sizes (and alignment) of the fields
// before it, and reads its file ID and path ID (two i32) at position plus that offset. Fails on a
// variable-size field before it, on a tree without it, and when its 8 bytes do not lie inside the
// object's byteSize bytes.
bool ExtractScriptReference(const TypeTreeIterator& root, std::uint64_t position, std::uint32_t byteSize,
                            CacheReaderBase& cacher, bool bigEndian, FileReference& out);
