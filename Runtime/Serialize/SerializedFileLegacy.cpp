#include "Runtime/Serialize/SerializedFileLegacy.h"

#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/SerializeIO/CacheReaderBase.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct ClassIDReplacement
{
    ClassID retired;
    ClassID successor;
};

constexpr ClassIDReplacement kClassIDReplacements[] = {
    {241, 240},   {243, 273},   {245, 272},   {1011, 319},  {1012, 319},
    {1046, 1055}, {1052, 1055}, {1053, 1055}, {1054, 1055},
};

const TypeInfo* ClassForRecordID(ClassID classID)
{
    if (classID == -1)
        return nullptr;
    const TypeInfo* type = FindTypeByClassID(classID);
    return type != nullptr ? type : GetUnregisteredTypeForClassID(classID);
}

ClassID ClassIDOf(const TypeInfo* type)
{
    return type != nullptr ? type->classID : -1;
}

void ReportScriptExtractionFailure()
{
    ErrorString("Script extraction failure");
}
} // namespace

ClassID GetLegacyClassIDReplacement(ClassID classID)
{
    for (const ClassIDReplacement& replacement : kClassIDReplacements)
    {
        if (replacement.retired == classID)
            return replacement.successor;
    }
    return -1;
}

bool IsDefaultResourcesFile(const ExternalFileEntry& external)
{
    return external.guid == GUID(0, 0, 14, 0) ||
           std::strcmp(external.path.c_str(), kDefaultResourcesPath) == 0;
}

const TypeInfo* RemapLegacyClassID(const TypeInfo* type)
{
    if (type == nullptr || type->classID < 0)
        return nullptr;
    const ClassID successor = GetLegacyClassIDReplacement(type->classID);
    if (successor == -1)
        return type;
    return ClassForRecordID(successor);
}

ClassID GetBuiltinScriptReplacementClassID(const ExternalFileEntry& external, std::int64_t localIdentifier)
{
    return localIdentifier == kBuiltinScriptLocalIdentifier && IsDefaultResourcesFile(external)
               ? kBuiltinScriptReplacementClassID
               : -1;
}

bool ExtractScriptReference(const TypeTreeIterator& root, std::uint64_t position, std::uint32_t byteSize,
                            CacheReaderBase& cacher, bool bigEndian, FileReference& out)
{
    std::uint64_t offset = 0;
    TypeTreeIterator child = root.FirstChild();
    for (; !child.IsNull(); child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        if (node.m_ByteSize == -1)
            return false;
        if (std::strcmp(child.Name(), "m_Script") == 0)
            break;
        offset += static_cast<std::uint32_t>(node.m_ByteSize);
        if ((node.m_MetaFlag & kMetaFlagAlignBytes) != 0)
            offset = (offset + 3) & ~static_cast<std::uint64_t>(3);
    }
    if (child.IsNull() || offset + 8 > byteSize)
        return false;
    std::int32_t words[2];
    if (!ReadFileCache(cacher, words, position + offset, sizeof(words)))
        return false;
    if (bigEndian)
    {
        SwapEndianBytes(words[0]);
        SwapEndianBytes(words[1]);
    }
    out.m_FileID = words[0];
    out.m_PathID = words[1];
    return true;
}

bool SerializedFile::ResolveLegacyObjectType(std::uint32_t version, std::uint32_t dataOffset,
                                             LegacyObjectRecord& record,
                                             dynamic_array<std::uint8_t>& firstObjectSeen,
                                             std::uint32_t& outTypeIndex)
{
    // The entry the record names; it must exist.
    if (record.typeIndex < 0 || static_cast<std::uint64_t>(record.typeIndex) >= m_Types.size())
        return false;
    std::uint32_t typeIndex = static_cast<std::uint32_t>(record.typeIndex);

    // The record's class fills in or splits the entry.
    if (version <= 15)
    {
        const ClassID recordClassID = record.classID;
        SerializedType& type = m_Types[typeIndex];
        if (type.m_Type == nullptr || type.m_Type->classID == -1)
        {
            type.m_LayoutCheckAllowed = 0;
            type.m_Type = ClassForRecordID(recordClassID);
        }
        else if (type.m_Type->classID != recordClassID)
        {
            typeIndex = FindOrAddType(ClassForRecordID(recordClassID), record.stripped,
                                      record.scriptTypeIndex, static_cast<std::int32_t>(typeIndex));
            if (typeIndex == kNoTypeIndex)
                return false;
            m_Types[typeIndex].m_LayoutCheckAllowed = 0;
        }
    }

    // The script of a script object lies in its own bytes.
    if (version <= 10 && ClassIDOf(m_Types[typeIndex].m_Type) == kMonoBehaviourClassID)
    {
        const TypeTree* tree = m_Types[typeIndex].m_StoredTypeTree;
        FileReference script = {0, 0};
        const std::uint64_t position =
            static_cast<std::uint64_t>(m_StartOffset) + dataOffset + record.byteStart;
        if (tree == nullptr || m_Cacher == nullptr ||
            !ExtractScriptReference(tree->Root(), position, record.byteSize, *m_Cacher, m_BigEndian != 0,
                                    script))
        {
            ReportScriptExtractionFailure();
            return false;
        }
        size_t scriptIndex = 0;
        while (scriptIndex < m_ScriptTypes.size() &&
               (m_ScriptTypes[scriptIndex].m_FileID != script.m_FileID ||
                m_ScriptTypes[scriptIndex].m_PathID != script.m_PathID))
            ++scriptIndex;
        if (scriptIndex == m_ScriptTypes.size() && !m_ScriptTypes.push_back(script))
            return false;
        if (scriptIndex > static_cast<size_t>(INT16_MAX))
        {
            ReportScriptExtractionFailure();
            return false;
        }
        record.scriptTypeIndex = static_cast<std::int16_t>(scriptIndex);
    }

    // The first object of a type record decides its stripped flag and script.
    if (typeIndex < firstObjectSeen.size() && firstObjectSeen[typeIndex] == 0)
    {
        m_Types[typeIndex].m_IsStripped = record.stripped;
        m_Types[typeIndex].m_ScriptTypeIndex = record.scriptTypeIndex;
        firstObjectSeen[typeIndex] = 1;
    }

    // Later objects must agree on stripping; another script gets its own entry.
    if (m_Types[typeIndex].m_IsStripped != record.stripped)
    {
        const core::string message = FormatString("Invalid serialized file. File: \"%s\"",
                                                  m_Cacher != nullptr ? m_Cacher->GetPathName().c_str() : "");
        ErrorString(message.c_str());
        return false;
    }
    if (m_Types[typeIndex].m_ScriptTypeIndex != record.scriptTypeIndex)
    {
        typeIndex = FindOrAddType(m_Types[typeIndex].m_Type, record.stripped, record.scriptTypeIndex,
                                  static_cast<std::int32_t>(typeIndex));
        if (typeIndex == kNoTypeIndex)
            return false;
    }
    outTypeIndex = typeIndex;
    return true;
}
