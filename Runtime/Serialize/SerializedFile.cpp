#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/SerializedFileLegacy.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeUtility.h"
#include "Runtime/SerializeIO/CacheReaderBase.h"
#include "Runtime/SerializeIO/FileCacherRead.h"
#include "Runtime/SerializeIO/ResourceImage.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::int32_t kAcceptedBuildTargets[] = {2, 3, 4, 5, 6, 7, 17, 19, 21, 24, 25, 27};

bool IsAcceptedBuildTarget(std::int32_t target)
{
    return std::find(std::begin(kAcceptedBuildTargets), std::end(kAcceptedBuildTargets), target) !=
           std::end(kAcceptedBuildTargets);
}

// The smallest external record: the path's 0 byte, plus the GUID and type from version 5 and the
// unused text's 0 byte from version 6.
std::uint64_t MinimalExternalRecordSize(std::uint32_t version)
{
    return 1 + (version >= 5 ? 20 : 0) + (version >= 6 ? 1 : 0);
}

bool MatchesEngineVersion(const core::string& text)
{
    const char* begin = text.c_str();
    const char* lineBreak = std::strchr(begin, '\n');
    if (lineBreak != nullptr)
        return std::strcmp(lineBreak + 1, "2") == 0;
    return std::strcmp(begin, kSerializedFileEngineVersion) == 0;
}

SerializedType MakeEmptyType()
{
    SerializedType type;
    type.m_Type = nullptr;
    type.m_IsStripped = 0;
    type.m_LayoutCheckAllowed = 1;
    type.m_ScriptTypeIndex = -1;
    type.m_StoredTypeTree = nullptr;
    type.m_LayoutComparison = kLayoutNotCompared;
    type.m_SourceTypeIndex = -1;
    return type;
}

template <bool kSwap>
bool ReadHash(SerializedMetadataCursor<kSwap>& cursor, Hash128& out)
{
    std::uint32_t words[4];
    for (std::uint32_t& word : words)
    {
        if (!cursor.Read(word))
            return false;
    }
    out.u64[0] = static_cast<std::uint64_t>(words[0]) | (static_cast<std::uint64_t>(words[1]) << 32);
    out.u64[1] = static_cast<std::uint64_t>(words[2]) | (static_cast<std::uint64_t>(words[3]) << 32);
    return true;
}

void ReportFileTooLarge(const core::string& path, std::uint64_t length)
{
    const core::string message = FormatString(
        "Serialized file size of %s (%llu bytes) exceeds maximum. File name: %s.  Serialized files over %s "
        "(%llu bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset "
        "bundles, re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum "
        "texture sizes.",
        FormatBytes(static_cast<std::int64_t>(length)).c_str(), static_cast<unsigned long long>(length),
        path.c_str(), FormatBytes(SerializedFile::kMaxFileLength).c_str(),
        static_cast<unsigned long long>(SerializedFile::kMaxFileLength));
    ErrorString(message.c_str());
}

// The script a script behaviour names once it is loaded; nothing is loaded to tell.
core::string DescribeBehaviourScript(const Object& object)
{
    const TypeInfo* behaviourType = GetScriptBehaviourType();
    core::string name;
    if (behaviourType != nullptr && object.IsDerivedFrom(behaviourType))
        name = GetScriptBehaviourLoadedScriptFullName(static_cast<const Component&>(object));
    if (name.empty())
        return core::string("script unknown or not yet loaded");
    return FormatString("probably %s?", name.c_str());
}

void ReportSerializationSizeMismatch(const TypeInfo* type, std::uint32_t expected, std::uint64_t bytesRead,
                                     const Object& object)
{
    const int read = static_cast<int>(bytesRead);
    const int size = static_cast<int>(expected);
    core::string message;
    if (type == nullptr)
        message = FormatString(
            "Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", read,
            size);
    else if (type->classID == kMonoBehaviourClassID)
        message =
            FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read "
                         "%d bytes but expected %d bytes)\nDid you #ifdef MOXEL_EDITOR a section of your "
                         "serialized properties in any of your scripts?",
                         DescribeBehaviourScript(object).c_str(), read, size);
    else if (type->factory != nullptr)
        message =
            FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                         "bytes)",
                         type->name, read, size);
    else
        message = FormatString(
            "Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but "
            "expected %d bytes)",
            type->classID, read, size);
    ErrorString(message.c_str());
}

const TypeInfo* ClassForID(ClassID classID)
{
    const TypeInfo* type = FindTypeByClassID(classID);
    return type != nullptr ? type : GetUnregisteredTypeForClassID(classID);
}

ClassID ClassIDOf(const TypeInfo* type)
{
    return type != nullptr ? type->classID : -1;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// SerializedType

void SerializedType::CompareWithCurrentLayout(const TypeTree* current)
{
    const bool equal = current != nullptr && m_StoredTypeTree != nullptr &&
                       IsTypeTreeEqual(current->Root(), m_StoredTypeTree->Root());
    m_LayoutComparison = equal ? kLayoutEqual : kLayoutDiffers;
}

void SerializedType::FreeStoredTypeTree()
{
    if (m_StoredTypeTree != nullptr)
        MOXEL_DELETE(m_StoredTypeTree, kMemTypeTree);
    m_StoredTypeTree = nullptr;
}

void SerializedType::SetStoredTypeTree(TypeTree* tree)
{
    if (tree != m_StoredTypeTree)
        FreeStoredTypeTree();
    m_StoredTypeTree = tree;
}

// ---------------------------------------------------------------------------------------------------
// Construction, opening and release

SerializedFile::SerializedFile(MemLabelIdentifier label)
    : m_Types(label), m_MemLabel(label), m_ObjectMemLabel(kMemBaseObject), m_StartOffset(0),
      m_AvailableLength(0), m_Objects(label), m_BigEndian(0), m_External(0), m_Options(0),
      m_TypeTreesPresent(0), m_BuildTarget(-2), m_ScriptTypes(label), m_ExternalBlocks(label),
      m_ExternalCount(0), m_EngineVersion(label),
      m_Cacher(nullptr), m_ResourceImages{nullptr, nullptr, nullptr}, m_ReferenceCount(1)
{
}

SerializedFile::~SerializedFile()
{
    if (m_Cacher != nullptr)
        MOXEL_DELETE(m_Cacher, m_MemLabel);
    for (ResourceImage*& image : m_ResourceImages)
    {
        if (image == nullptr)
            continue;
        FreeResourceImage(*image);
        MOXEL_DELETE(image, kMemFile);
        image = nullptr;
    }
    FreeTables();
}

void SerializedFile::FreeTables()
{
    ResizeExternals(0);
    m_ExternalBlocks.clear();
    m_ExternalBlocks.shrink_to_fit();
    m_ScriptTypes.clear();
    m_Objects.clear();
    for (SerializedType& type : m_Types)
        type.FreeStoredTypeTree();
    m_Types.clear();
}

void SerializedFile::Retain()
{
    m_ReferenceCount.fetch_add(1);
}

void SerializedFile::Release()
{
    if (m_ReferenceCount.fetch_sub(1) == 1)
    {
        const MemLabelIdentifier label = m_MemLabel;
        this->~SerializedFile();
        MOXEL_FREE(label, this);
    }
}

void SerializedFile::TakeResourceImages(ResourceImage* resourceImages[3])
{
    for (int i = 0; i < 3; ++i)
    {
        ResourceImage* image = resourceImages != nullptr ? resourceImages[i] : nullptr;
        if (image == nullptr || image == m_ResourceImages[i])
            continue;
        if (m_ResourceImages[i] != nullptr)
        {
            FreeResourceImage(*m_ResourceImages[i]);
            MOXEL_DELETE(m_ResourceImages[i], kMemFile);
        }
        m_ResourceImages[i] = image;
    }
}

int SerializedFile::Open(const core::string& path, ResourceImage* resourceImages[3],
                         std::uint64_t cacheBlockSize, bool readAhead, std::uint32_t options,
                         std::uint32_t startOffset, std::int64_t size)
{
    TakeResourceImages(resourceImages);
    m_StartOffset = startOffset;
    if (m_Cacher != nullptr)
        MOXEL_DELETE(m_Cacher, m_MemLabel);
    m_Cacher = MOXEL_NEW(FileCacherRead, m_MemLabel, m_MemLabel, path, cacheBlockSize, readAhead);
    return OpenThroughCacher(options, startOffset, size);
}

int SerializedFile::OpenWithCacher(CacheReaderBase* cacher, ResourceImage* resourceImages[3],
                                   std::uint32_t options, std::uint32_t startOffset, std::int64_t size)
{
    TakeResourceImages(resourceImages);
    if (m_Cacher != nullptr && m_Cacher != cacher)
        MOXEL_DELETE(m_Cacher, m_MemLabel);
    m_Cacher = cacher;
    return OpenThroughCacher(options, startOffset, size);
}

int SerializedFile::OpenThroughCacher(std::uint32_t options, std::uint32_t startOffset, std::int64_t size)
{
    m_StartOffset = startOffset;
    if (m_Cacher == nullptr)
        return kSerializedFileOpenInvalid;
    const std::uint64_t length = m_Cacher->GetFileLength();
    if (length > kMaxFileLength)
    {
        ReportFileTooLarge(m_Cacher->GetPathName(), length);
        return kSerializedFileOpenTooLarge;
    }
    // A given size counts like the holding file's length; a negative one other than -1 gives no bytes.
    m_AvailableLength = size == -1 ? length : (size < 0 ? 0 : static_cast<std::uint64_t>(size));
    return ReadHeader(options);
}

int SerializedFile::ReadHeader(std::uint32_t options)
{
    m_Options = options | kSerializedFileAlwaysSet;
    m_BigEndian = (options & kSerializedFileBigEndian) != 0 ? 1 : 0;
    return ReadHeader();
}

int SerializedFile::ReadHeader()
{
    if (m_Cacher == nullptr)
        return kSerializedFileOpenSuccess;
    if (m_AvailableLength < kSerializedFileHeaderSize)
        return kSerializedFileOpenInvalid;

    std::uint8_t headerBytes[kSerializedFileHeaderSize];
    if (!ReadFileCache(*m_Cacher, headerBytes, m_StartOffset, kSerializedFileHeaderSize))
        return kSerializedFileOpenInvalid;
    SerializedFileHeader header;
    DecodeSerializedFileHeader(headerBytes, header);
    SerializedFileLayout layout;
    const SerializedFileHeaderCheck check =
        CheckSerializedFileHeader(header, m_StartOffset, m_AvailableLength, layout);
    if (check != kSerializedFileHeaderValid)
        return check == kSerializedFileHeaderTooNew ? kSerializedFileOpenTooNew : kSerializedFileOpenInvalid;

    std::uint8_t endianness = header.endianness;
    if (header.version < 9 &&
        !ReadFileCache(*m_Cacher, &endianness, m_StartOffset + layout.endiannessPosition, 1))
        return kSerializedFileOpenInvalid;
    if (endianness > 1)
        return kSerializedFileOpenInvalid;
    m_BigEndian = endianness;

    // The header checks keep the block inside the file, so its length is bounded by the file's.
    std::uint8_t* metadata =
        static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemSerialization, layout.metadataSize + 1));
    if (metadata == nullptr)
        return kSerializedFileOpenInvalid;
    bool success =
        ReadFileCache(*m_Cacher, metadata, m_StartOffset + layout.metadataPosition, layout.metadataSize);
    if (success)
    {
        success = m_BigEndian != 0 ? ReadMetadataSwapped(header.version, layout.dataOffset, metadata,
                                                         layout.metadataSize, layout.objectBound)
                                   : ReadMetadata(header.version, layout.dataOffset, metadata,
                                                  layout.metadataSize, layout.objectBound);
    }
    MOXEL_FREE(kMemSerialization, metadata);
    if (!success)
        return kSerializedFileOpenInvalid;
    ApplyClassRemaps();
    return kSerializedFileOpenSuccess;
}

// ---------------------------------------------------------------------------------------------------
// Metadata

bool SerializedFile::ReadMetadata(std::uint32_t version, std::uint32_t dataOffset,
                                  const std::uint8_t* metadata, std::uint32_t metadataSize,
                                  std::uint32_t objectBound)
{
    return ReadMetadataImpl<false>(version, dataOffset, metadata, metadataSize, objectBound);
}

bool SerializedFile::ReadMetadataSwapped(std::uint32_t version, std::uint32_t dataOffset,
                                         const std::uint8_t* metadata, std::uint32_t metadataSize,
                                         std::uint32_t objectBound)
{
    return ReadMetadataImpl<true>(version, dataOffset, metadata, metadataSize, objectBound);
}

// The lookups by which versions up to 16 resolve an object record's type: the type records' stored
// identifiers (versions up to 15) and which type entries have had their first object read.
struct SerializedFile::LegacyTypeLookup
{
    // A type record's stored identifier and the type entry it was read into.
    struct Identifier
    {
        std::int32_t identifier;
        std::uint32_t typeIndex;
    };

    LegacyTypeLookup() : identifiers(kMemTempAlloc), firstObjectSeen(kMemTempAlloc) {}

    // Sorted by identifier once every record is in, equal identifiers in record order.
    void SortIdentifiers()
    {
        std::stable_sort(identifiers.begin(), identifiers.end(),
                         [](const Identifier& a, const Identifier& b)
                         { return a.identifier < b.identifier; });
    }

    // The entry of the latest record that carried the identifier; the first entry when none did.
    std::uint32_t TypeIndexOf(std::int32_t identifier) const
    {
        const Identifier* end =
            std::upper_bound(identifiers.begin(), identifiers.end(), identifier,
                             [](std::int32_t value, const Identifier& e) { return value < e.identifier; });
        const bool found = end != identifiers.begin() && (end - 1)->identifier == identifier;
        return found ? (end - 1)->typeIndex : 0;
    }

    dynamic_array<Identifier> identifiers;
    dynamic_array<std::uint8_t> firstObjectSeen;
};

namespace
{
// One object record as stored; the table's checks and the type resolution come after.
template <bool kSwap>
bool ReadObjectRecord(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor,
                      LegacyObjectRecord& record)
{
    if (version >= 14 && !cursor.Align4())
        return false;
    if (version <= 13)
    {
        std::int32_t identifier = 0;
        if (!cursor.Read(identifier))
            return false;
        record.localIdentifier = identifier;
    }
    else if (!cursor.Read(record.localIdentifier))
        return false;
    if (!cursor.Read(record.byteStart) || !cursor.Read(record.byteSize) || !cursor.Read(record.type))
        return false;
    if (version <= 15 && !cursor.Read(record.classID))
        return false;
    if (version <= 10 && !cursor.Skip(2))
        return false;
    if (version >= 11 && version <= 16 && !cursor.Read(record.scriptTypeIndex))
        return false;
    if (version >= 15 && version <= 16 && !cursor.Read(record.stripped))
        return false;
    return true;
}

// A script type: the file index and, aligned from version 14, the 64-bit path identifier (32-bit
// before).
template <bool kSwap>
bool ReadScriptTypeReference(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor,
                             FileReference& script)
{
    if (!cursor.Read(script.m_FileID))
        return false;
    if (version >= 14)
        return cursor.Align4() && cursor.Read(script.m_PathID);
    std::int32_t identifier = 0;
    if (!cursor.Read(identifier))
        return false;
    script.m_PathID = identifier;
    return true;
}

// An external file: an unused text from version 6, the GUID and type from version 5, the path.
template <bool kSwap>
bool ReadExternalRecord(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor,
                        ExternalFileEntry& external)
{
    if (version >= 6 && !cursor.ReadText(nullptr))
        return false;
    if (version >= 5)
    {
        for (std::uint32_t& word : external.guid.data)
        {
            if (!cursor.Read(word))
                return false;
        }
        if (!cursor.Read(external.type))
            return false;
    }
    return cursor.ReadText(&external.path);
}
} // namespace

template <bool kSwap>
bool SerializedFile::ReadMetadataImpl(std::uint32_t version, std::uint32_t dataOffset,
                                      const std::uint8_t* metadata, std::uint32_t metadataSize,
                                      std::uint32_t objectBound)
{
    FreeTables();
    SerializedMetadataCursor<kSwap> cursor(metadata, metadata + metadataSize);
    LegacyTypeLookup legacyTypes;
    if (!ReadTargetDescription(version, cursor) || !ReadTypeTable(version, cursor, legacyTypes) ||
        !ReadObjectTable(version, dataOffset, objectBound, cursor, legacyTypes) ||
        !CheckEngineVersionOfLayouts() || !ReadScriptTypeTable(version, cursor) ||
        !ReadExternalTable(version, cursor))
        return false;
    // The block ends with a user text (from version 5), which is not kept.
    if (version >= 5 && !cursor.ReadText(nullptr))
        return false;
    return cursor.AtEnd();
}

template <bool kSwap>
bool SerializedFile::ReadTargetDescription(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor)
{
    m_EngineVersion.clear();
    if (version >= 7 && !cursor.ReadText(&m_EngineVersion))
        return false;
    if (version >= 8)
    {
        std::int32_t target = 0;
        if (!cursor.Read(target))
            return false;
        m_BuildTarget = target;
        if (!IsAcceptedBuildTarget(target))
        {
            const core::string message = FormatString(
                "The file can not be loaded because it was created for another build target that is not "
                "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                "target "
                "platform that it is used by.\nFile's Build target is: %d\n",
                target);
            ErrorString(message.c_str());
            return false;
        }
    }
    m_TypeTreesPresent = 1;
    if (version >= 13)
    {
        std::uint8_t present = 0;
        if (!cursor.Read(present))
            return false;
        m_TypeTreesPresent = present != 0 ? 1 : 0;
    }
    return true;
}

template <bool kSwap>
bool SerializedFile::ReadTypeTable(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor,
                                   LegacyTypeLookup& legacyTypes)
{
    std::int32_t typeCount = 0;
    if (!cursor.Read(typeCount) || !cursor.AcceptCount(typeCount, 4))
        return false;
    if (!m_Types.resize(static_cast<size_t>(typeCount), MakeEmptyType()))
        return false;
    if (version <= 16 && !legacyTypes.firstObjectSeen.resize(static_cast<size_t>(typeCount), 0))
        return false;
    if (version <= 15 && !legacyTypes.identifiers.reserve(static_cast<size_t>(typeCount)))
        return false;
    for (std::int32_t i = 0; i < typeCount; ++i)
    {
        std::int32_t storedIdentifier = 0;
        if (!ReadTypeRecord(m_Types[static_cast<size_t>(i)], version, cursor, storedIdentifier))
            return false;
        if (version <= 15)
            legacyTypes.identifiers.push_back({storedIdentifier, static_cast<std::uint32_t>(i)});
    }
    legacyTypes.SortIdentifiers();
    // Versions 7 to 13 follow the table with four bytes that are not used.
    if (version >= 7 && version <= 13 && !cursor.Skip(4))
        return false;
    return true;
}

template <bool kSwap>
bool SerializedFile::ReadObjectTable(std::uint32_t version, std::uint32_t dataOffset,
                                     std::uint32_t objectBound, SerializedMetadataCursor<kSwap>& cursor,
                                     LegacyTypeLookup& legacyTypes)
{
    std::int32_t objectCount = 0;
    if (!cursor.Read(objectCount) || !cursor.AcceptCount(objectCount, GetSerializedObjectRecordSize(version)))
        return false;
    if (!m_Objects.reserve(static_cast<size_t>(objectCount)))
        return false;
    for (std::int32_t i = 0; i < objectCount; ++i)
    {
        LegacyObjectRecord record;
        if (!ReadObjectRecord(version, cursor, record))
            return false;
        // The table is searched by bisection: identifiers must ascend strictly.
        if (!m_Objects.empty() && record.localIdentifier <= m_Objects.back().localIdentifier)
            return false;
        const std::uint64_t byteStart = static_cast<std::uint64_t>(dataOffset) + record.byteStart;
        if (byteStart + record.byteSize > objectBound)
            return false;

        std::uint32_t typeIndex = 0;
        if (version <= 16)
        {
            // An identifier no record carried falls to the first type, which must then exist.
            record.typeIndex = version <= 15 ? legacyTypes.TypeIndexOf(record.type) : record.type;
            if (!ResolveLegacyObjectType(version, dataOffset, record, legacyTypes.firstObjectSeen, typeIndex))
                return false;
        }
        else
        {
            if (record.type < 0 || static_cast<std::uint64_t>(record.type) >= m_Types.size())
                return false;
            typeIndex = static_cast<std::uint32_t>(record.type);
        }
        SerializedFileObjectEntry entry = {record.localIdentifier, static_cast<std::uint32_t>(byteStart),
                                           record.byteSize, typeIndex};
        if (!m_Objects.push_back(entry))
            return false;
    }
    return true;
}

bool SerializedFile::CheckEngineVersionOfLayouts() const
{
    // The engine version matters only where no type tree can make up for a layout change.
    if (m_Objects.empty() || m_TypeTreesPresent != 0 || (m_Options & kSerializedFileBuiltinResources) != 0 ||
        MatchesEngineVersion(m_EngineVersion))
        return true;
    const core::string message = FormatString(
        "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
        m_Cacher != nullptr ? m_Cacher->GetPathName().c_str() : "", kSerializedFileEngineVersion,
        m_EngineVersion.c_str());
    ErrorString(message.c_str());
    return false;
}

template <bool kSwap>
bool SerializedFile::ReadScriptTypeTable(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor)
{
    if (version < 11)
        return true;
    std::int32_t scriptCount = 0;
    if (!cursor.Read(scriptCount) || !cursor.AcceptCount(scriptCount, version >= 14 ? 12 : 8))
        return false;
    if (!m_ScriptTypes.resize(static_cast<size_t>(scriptCount)))
        return false;
    for (FileReference& script : m_ScriptTypes)
    {
        if (!ReadScriptTypeReference(version, cursor, script))
            return false;
    }
    return true;
}

template <bool kSwap>
bool SerializedFile::ReadExternalTable(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor)
{
    std::int32_t externalCount = 0;
    if (!cursor.Read(externalCount) || !cursor.AcceptCount(externalCount, MinimalExternalRecordSize(version)))
        return false;
    if (!ResizeExternals(static_cast<std::uint32_t>(externalCount)))
        return false;
    for (std::uint32_t i = 0; i < m_ExternalCount; ++i)
    {
        if (!ReadExternalRecord(version, cursor, ExternalAt(i)))
            return false;
    }
    return true;
}

template <bool kSwap>
bool SerializedFile::ReadTypeRecord(SerializedType& type, std::uint32_t version,
                                    SerializedMetadataCursor<kSwap>& cursor, std::int32_t& storedIdentifier)
{
    std::int32_t classID = 0;
    if (!cursor.Read(classID))
        return false;
    storedIdentifier = classID;
    if (version >= 16)
    {
        if (!cursor.Read(type.m_IsStripped))
            return false;
    }
    else
    {
        type.m_IsStripped = 0;
        type.m_ScriptTypeIndex = -1;
        if (classID < 0)
            classID = -1;
    }
    type.m_Type = classID == -1 ? nullptr : ClassForID(classID);
    if (version >= 17 && !cursor.Read(type.m_ScriptTypeIndex))
        return false;
    if (version >= 13)
    {
        if ((classID == kMonoBehaviourClassID || classID == -1) && !ReadHash(cursor, type.m_ScriptID))
            return false;
        if (!ReadHash(cursor, type.m_OldTypeHash))
            return false;
    }
    if (m_TypeTreesPresent != 0)
    {
        TypeTree* tree = MOXEL_NEW(TypeTree, kMemTypeTree, kMemTypeTree);
        if (tree == nullptr)
            return false;
        if (cursor.HasFailed() ||
            !tree->ReadFromFile(cursor.Position(), cursor.End(), static_cast<int>(version), kSwap))
        {
            MOXEL_DELETE(tree, kMemTypeTree);
            return false;
        }
        type.SetStoredTypeTree(tree);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Externals: blocks of 1024 entries that never move once made

ExternalFileEntry& SerializedFile::ExternalAt(std::uint32_t index)
{
    return m_ExternalBlocks[index / kExternalsPerBlock][index % kExternalsPerBlock];
}

const ExternalFileEntry& SerializedFile::GetExternal(std::uint32_t index) const
{
    return m_ExternalBlocks[index / kExternalsPerBlock][index % kExternalsPerBlock];
}

bool SerializedFile::ResizeExternals(std::uint32_t count)
{
    while (m_ExternalCount > count)
    {
        --m_ExternalCount;
        ExternalAt(m_ExternalCount).~ExternalFileEntry();
        if (m_ExternalCount % kExternalsPerBlock == 0)
        {
            MOXEL_FREE(m_MemLabel, m_ExternalBlocks.back());
            m_ExternalBlocks.pop_back();
        }
    }
    while (m_ExternalCount < count)
    {
        if (m_ExternalCount % kExternalsPerBlock == 0)
        {
            void* block = MOXEL_MALLOC_NULL(m_MemLabel, sizeof(ExternalFileEntry) * kExternalsPerBlock);
            if (block == nullptr)
                return false;
            if (!m_ExternalBlocks.push_back(static_cast<ExternalFileEntry*>(block)))
            {
                MOXEL_FREE(m_MemLabel, block);
                return false;
            }
        }
        new (&ExternalAt(m_ExternalCount)) ExternalFileEntry();
        ++m_ExternalCount;
    }
    return true;
}

bool SerializedFile::AddExternal(const ExternalFileEntry& entry)
{
    if (!ResizeExternals(m_ExternalCount + 1))
        return false;
    ExternalFileEntry& added = ExternalAt(m_ExternalCount - 1);
    added.path.assign(entry.path.c_str(), entry.path.size());
    added.type = entry.type;
    added.guid = entry.guid;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Lookups

const SerializedFileObjectEntry* SerializedFile::FindObject(std::int64_t localIdentifier) const
{
    // The hint gives the same row as the search: the first of its identifier (a damaged table may
    // repeat one).
    const std::uint32_t last = m_LastFoundRow.load(std::memory_order_relaxed);
    for (std::uint32_t row = last; row < m_Objects.size() && row <= last + 1; ++row)
    {
        if (m_Objects[row].localIdentifier == localIdentifier &&
            (row == 0 || m_Objects[row - 1].localIdentifier != localIdentifier))
        {
            m_LastFoundRow.store(row, std::memory_order_relaxed);
            return &m_Objects[row];
        }
    }
    const SerializedFileObjectEntry* found = std::lower_bound(
        m_Objects.begin(), m_Objects.end(), localIdentifier,
        [](const SerializedFileObjectEntry& e, std::int64_t id) { return e.localIdentifier < id; });
    if (found == m_Objects.end() || found->localIdentifier != localIdentifier)
        return nullptr;
    m_LastFoundRow.store(static_cast<std::uint32_t>(found - m_Objects.begin()), std::memory_order_relaxed);
    return found;
}

const TypeInfo* SerializedFile::GetObjectType(std::int64_t localIdentifier) const
{
    const SerializedFileObjectEntry* entry = FindObject(localIdentifier);
    return entry != nullptr ? m_Types[entry->typeIndex].m_Type : nullptr;
}

const TypeInfo* SerializedFile::GetObjectTypeUnchecked(std::int64_t localIdentifier) const
{
    return m_Types[FindObject(localIdentifier)->typeIndex].m_Type;
}

std::uint32_t SerializedFile::GetObjectByteStart(std::int64_t localIdentifier) const
{
    return FindObject(localIdentifier)->byteStart;
}

std::uint32_t SerializedFile::GetObjectByteSize(std::int64_t localIdentifier) const
{
    return FindObject(localIdentifier)->byteSize;
}

const TypeTree* SerializedFile::GetObjectTypeTree(std::int64_t localIdentifier) const
{
    const SerializedFileObjectEntry* entry = FindObject(localIdentifier);
    return entry != nullptr ? m_Types[entry->typeIndex].m_StoredTypeTree : nullptr;
}

bool SerializedFile::GetObjectInfo(std::int64_t localIdentifier, const TypeInfo** outType,
                                   FileReference* outScript, MemLabelIdentifier* outObjectLabel) const
{
    const SerializedFileObjectEntry* entry = FindObject(localIdentifier);
    if (entry == nullptr)
        return false;
    const SerializedType& type = m_Types[entry->typeIndex];
    if (outType != nullptr)
        *outType = type.m_Type;
    if (outScript != nullptr)
    {
        // A stored index past the script table names no script.
        const std::int16_t index = type.m_ScriptTypeIndex;
        if (index >= 0 && static_cast<size_t>(index) < m_ScriptTypes.size())
            *outScript = m_ScriptTypes[static_cast<size_t>(index)];
        else
            *outScript = FileReference{-1, 0};
    }
    if (outObjectLabel != nullptr)
        *outObjectLabel = m_ObjectMemLabel;
    return true;
}

std::int64_t SerializedFile::GetLastLocalID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().localIdentifier;
}

void SerializedFile::CollectLocalIDs(dynamic_array<std::int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const SerializedFileObjectEntry& entry : m_Objects)
    {
        const TypeInfo* type = m_Types[entry.typeIndex].m_Type;
        if (type != nullptr && type->factory != nullptr)
            out.push_back(entry.localIdentifier);
    }
}

void SerializedFile::CollectLocalIDsUnfiltered(dynamic_array<std::int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const SerializedFileObjectEntry& entry : m_Objects)
        out.push_back(entry.localIdentifier);
}

// ---------------------------------------------------------------------------------------------------
// Object reads

bool SerializedFile::ReadObject(std::int64_t localIdentifier, int mode, bool persistent,
                                TypeTree** outTypeTree, bool* outUsedSafeRead, Object& object)
{
    if (outUsedSafeRead != nullptr)
        *outUsedSafeRead = false;
    const SerializedFileObjectEntry* entry = FindObject(localIdentifier);
    if (entry == nullptr || m_Cacher == nullptr)
        return false;
    SerializedType& type = m_Types[entry->typeIndex];

    // Once per type entry: does the stored layout equal the class's current one?
    if (m_TypeTreesPresent != 0 && type.m_LayoutComparison == kLayoutNotCompared &&
        type.m_LayoutCheckAllowed != 0)
    {
        TypeTree current(kMemTypeTree);
        const TypeInfo* objectType = object.GetTypeInfo();
        TypeTreeBuilder builder(current, m_Options | kTransferBuildTreeForComparison, &object,
                                objectType->size);
        builder.BeginTransfer("Base", objectType->name, &object, kNoMetaFlags);
        object.VirtualTransferTypeTree(builder);
        builder.EndTransfer();
        type.CompareWithCurrentLayout(builder.HasFailed() ? nullptr : &current);
    }

    TransferFlags flags = m_Options | kTransferReadWriteFromSerializedFile;
    if (m_BigEndian != 0)
        flags |= kTransferSwapEndianess;
    if (mode == 1)
        flags |= kTransferLoadingThread;
    object.SetIsPersistent(persistent);

    const std::uint64_t position = static_cast<std::uint64_t>(entry->byteStart) + m_StartOffset;
    const std::uint64_t size = entry->byteSize;
    bool consistent = true;
    if (type.m_StoredTypeTree != nullptr && type.m_LayoutComparison != kLayoutEqual)
    {
        SafeReadTransfer reader;
        if (reader.BeginObject(type.m_StoredTypeTree->Root(), position, size, flags, object.GetMemoryLabel()))
        {
            reader.Bind(*m_Cacher);
            object.Reset();
            SafeReadObject(object, reader);
            const std::uint64_t read = reader.EndRead() - position;
            // A safe read may leave stored fields unread; only reading past the object is a mismatch.
            if (read > size)
                ReportSerializationSizeMismatch(type.m_Type, entry->byteSize, read, object);
            consistent = read <= size && !reader.HasFailed();
        }
        else
            consistent = false;
        if (outUsedSafeRead != nullptr)
            *outUsedSafeRead = true;
    }
    else if (m_BigEndian != 0)
    {
        SwappedStreamReadTransfer reader;
        reader.SetupRead(flags, object.GetMemoryLabel());
        reader.Bind(*m_Cacher, position, size);
        object.VirtualTransferSwappedRead(reader);
        consistent = !reader.IsOutOfBounds();
        const std::uint64_t read = reader.EndRead() - position;
        if (read != size)
        {
            ReportSerializationSizeMismatch(type.m_Type, entry->byteSize, read, object);
            consistent = false;
        }
    }
    else
    {
        StreamReadTransfer reader;
        reader.SetupRead(flags, object.GetMemoryLabel())
            .SetResourceImages(m_ResourceImages[0], m_ResourceImages[1], m_ResourceImages[2]);
        reader.Bind(*m_Cacher, position, size);
        object.VirtualTransferStreamRead(reader);
        // A read past the object was reported as corrupted data by the cursor, which stops there.
        consistent = !reader.IsOutOfBounds();
        const std::uint64_t read = reader.EndRead() - position;
        if (read != size)
        {
            ReportSerializationSizeMismatch(type.m_Type, entry->byteSize, read, object);
            consistent = false;
        }
    }

    if (outTypeTree != nullptr)
        *outTypeTree = type.m_StoredTypeTree;
    // Set on the object itself: nothing is forwarded to components.
    if ((m_Options & kSerializedFileBuiltinResources) != 0)
        object.Object::SetHideFlags(0x3F);
    return consistent;
}

// ---------------------------------------------------------------------------------------------------
// Type entries and the replacements of retired classes

std::uint32_t SerializedFile::FindOrAddType(const TypeInfo* type, std::uint8_t stripped,
                                            std::int16_t scriptTypeIndex, std::int32_t sourceTypeIndex)
{
    const ClassID classID = ClassIDOf(type);
    const bool hasSource = sourceTypeIndex >= 0 && static_cast<size_t>(sourceTypeIndex) < m_Types.size();
    const bool sourceMatches =
        hasSource && ClassIDOf(m_Types[static_cast<size_t>(sourceTypeIndex)].m_Type) == classID;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedType& candidate = m_Types[i];
        if (ClassIDOf(candidate.m_Type) != classID || candidate.m_IsStripped != stripped ||
            candidate.m_ScriptTypeIndex != scriptTypeIndex)
            continue;
        // A source of another class is taken over only by entries split from it: one new entry
        // serves all its objects, and entries split from other sources carry other stored trees.
        if (hasSource && !sourceMatches && candidate.m_SourceTypeIndex != sourceTypeIndex)
            continue;
        return static_cast<std::uint32_t>(i);
    }

    SerializedType added = MakeEmptyType();
    added.m_Type = type;
    added.m_IsStripped = stripped;
    added.m_ScriptTypeIndex = scriptTypeIndex;
    if (hasSource)
    {
        added.m_SourceTypeIndex = sourceTypeIndex;
        const SerializedType& source = m_Types[static_cast<size_t>(sourceTypeIndex)];
        if (source.m_OldTypeHash != Hash128())
        {
            added.m_OldTypeHash = source.m_OldTypeHash;
            if (source.m_StoredTypeTree != nullptr)
            {
                TypeTree* copy = MOXEL_NEW(TypeTree, kMemTypeTree, *source.m_StoredTypeTree);
                if (copy == nullptr || copy->GetNodeCount() != source.m_StoredTypeTree->GetNodeCount() ||
                    copy->GetStringBuffer().size() != source.m_StoredTypeTree->GetStringBuffer().size())
                {
                    if (copy != nullptr)
                        MOXEL_DELETE(copy, kMemTypeTree);
                    return kNoTypeIndex;
                }
                added.m_StoredTypeTree = copy;
            }
        }
    }
    if (!m_Types.push_back(added))
    {
        added.FreeStoredTypeTree();
        return kNoTypeIndex;
    }
    return static_cast<std::uint32_t>(m_Types.size() - 1);
}

bool SerializedFile::IsDefaultResourcesExternal(std::int32_t fileIndex) const
{
    if (fileIndex < 0 || static_cast<std::uint32_t>(fileIndex) >= m_ExternalCount)
        return false;
    return IsDefaultResourcesFile(GetExternal(static_cast<std::uint32_t>(fileIndex)));
}

void SerializedFile::ApplyClassRemaps()
{
    for (SerializedFileObjectEntry& row : m_Objects)
    {
        const SerializedType& type = m_Types[row.typeIndex];
        if (type.m_Type == nullptr)
            continue;
        const ClassID classID = type.m_Type->classID;
        const std::uint8_t stripped = type.m_IsStripped;
        const TypeInfo* replacement = nullptr;
        bool replace = false;
        if (classID == kMonoBehaviourClassID)
        {
            const std::int16_t index = type.m_ScriptTypeIndex;
            if (index >= 0 && static_cast<size_t>(index) < m_ScriptTypes.size())
            {
                const FileReference& script = m_ScriptTypes[static_cast<size_t>(index)];
                if (script.m_FileID >= 1 && script.m_PathID == kBuiltinScriptLocalIdentifier &&
                    IsDefaultResourcesExternal(script.m_FileID - 1))
                {
                    replacement = ClassForID(kBuiltinScriptReplacementClassID);
                    replace = true;
                }
            }
        }
        else if (classID < 0 && classID != -1)
            replace = true;
        else
        {
            const ClassID replacementID = GetLegacyClassIDReplacement(classID);
            if (replacementID != -1)
            {
                replacement = ClassForID(replacementID);
                replace = true;
            }
        }
        if (!replace)
            continue;
        const std::uint32_t index =
            FindOrAddType(replacement, stripped, -1, static_cast<std::int32_t>(row.typeIndex));
        if (index != kNoTypeIndex)
            row.typeIndex = index;
    }
}
