#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kHeaderSize = 20;
// The build target recorded for the player's own platform.
constexpr std::int32_t kLinuxStandaloneTarget = 24;
constexpr ClassID kMonoBehaviourClassID = 114;

class LittleEndianBytes
{
public:
    explicit LittleEndianBytes(dynamic_array<std::uint8_t>& bytes) : m_Bytes(bytes) {}

    void U8(std::uint8_t value) { m_Bytes.push_back(value); }
    void I16(std::int16_t value) { Put(static_cast<std::uint16_t>(value), 2); }
    void I32(std::int32_t value) { Put(static_cast<std::uint32_t>(value), 4); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void I64(std::int64_t value) { Put(static_cast<std::uint64_t>(value), 8); }
    void Text(const char* text)
    {
        const size_t length = std::strlen(text);
        for (size_t i = 0; i <= length; ++i)
            m_Bytes.push_back(static_cast<std::uint8_t>(text[i]));
    }
    void Zeros(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            m_Bytes.push_back(0);
    }
    void AlignTo(size_t alignment, size_t base = 0)
    {
        while ((m_Bytes.size() - base) % alignment != 0)
            m_Bytes.push_back(0);
    }

private:
    void Put(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_Bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    dynamic_array<std::uint8_t>& m_Bytes;
};

void PutBigEndianWord(dynamic_array<std::uint8_t>& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

bool BuildTypeTree(Object& object, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, kTransferReadWriteFromSerializedFile, &object, object.GetTypeInfo()->size);
    builder.BeginTransfer("Base", object.GetTypeInfo()->name, &object, kNoMetaFlags);
    object.VirtualTransferTypeTree(builder);
    builder.EndTransfer();
    return !builder.HasFailed() && builder.GetActiveNode().IsNull();
}

// The references of the objects being written, in the file's numbering: objects of the written
// file are file 0, those of any other file known to the persistent manager become entries of the
// external-file table, numbered from 1 in the order they are first met.
class WriterReferenceConverter : public FileReferenceConverter
{
public:
    WriterReferenceConverter(FileReferenceConverter* previous, const core::string& filePath)
        : m_Previous(previous), m_OwnIndex(-1), m_ExternalIndices(kMemSerialization),
          m_Externals(kMemSerialization)
    {
        if (PersistentObjectManager* manager = GetPersistentObjectManager();
            manager != nullptr && !filePath.empty())
        {
            manager->Lock();
            m_OwnIndex = manager->PathNameToIndex(filePath, true);
            manager->Unlock();
        }
    }

    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out) override
    {
        out = 0;
        if (m_Previous != nullptr)
            m_Previous->FileReferenceToInstanceID(reference, out);
    }

    void InstanceIDToFileReference(InstanceID id, FileReference& out) override
    {
        out = FileReference{0, 0};
        PersistentObjectManager* manager = GetPersistentObjectManager();
        SerializedObjectIdentifier identifier;
        if (id == 0 || manager == nullptr || !manager->InstanceIDToSerializedObjectIdentifier(id, identifier))
            return;
        out.m_PathID = identifier.localIdentifierInFile;
        if (identifier.serializedFileIndex == m_OwnIndex)
            return;
        for (size_t i = 0; i < m_ExternalIndices.size(); ++i)
        {
            if (m_ExternalIndices[i] == identifier.serializedFileIndex)
            {
                out.m_FileID = static_cast<std::int32_t>(i + 1);
                return;
            }
        }
        m_ExternalIndices.push_back(identifier.serializedFileIndex);
        manager->Lock();
        m_Externals.push_back(manager->IndexToPathName(identifier.serializedFileIndex));
        manager->Unlock();
        out.m_FileID = static_cast<std::int32_t>(m_ExternalIndices.size());
    }

    const dynamic_array<core::string>& GetExternals() const { return m_Externals; }
    FileReferenceConverter* GetPrevious() const { return m_Previous; }

private:
    FileReferenceConverter* m_Previous;
    std::int32_t m_OwnIndex;
    dynamic_array<std::int32_t> m_ExternalIndices;
    dynamic_array<core::string> m_Externals;
};

// Installs the writer's converter for the length of a write.
class ScopedWriterReferences
{
public:
    explicit ScopedWriterReferences(const core::string& filePath)
        : m_Converter(GetFileReferenceConverter(), filePath)
    {
        SetFileReferenceConverter(&m_Converter);
    }
    ~ScopedWriterReferences() { SetFileReferenceConverter(m_Converter.GetPrevious()); }
    ScopedWriterReferences(const ScopedWriterReferences&) = delete;
    ScopedWriterReferences& operator=(const ScopedWriterReferences&) = delete;

    const dynamic_array<core::string>& GetExternals() const { return m_Converter.GetExternals(); }
    FileReference ReferenceTo(InstanceID id)
    {
        FileReference reference{0, 0};
        m_Converter.InstanceIDToFileReference(id, reference);
        return reference;
    }

private:
    WriterReferenceConverter m_Converter;
};

void WriteObjectStream(Object& object, dynamic_array<std::uint8_t>& out)
{
    MemoryBufferCacheWriter cacher(out);
    StreamWriteTransfer writer;
    writer.SetupWrite(kTransferReadWriteFromSerializedFile, 0, 0).Init(cacher);
    object.VirtualTransferStreamWrite(writer);
    writer.GetCachedWriter().Finish();
}

struct TypeRecord
{
    TypeRecord(const TypeInfo* recordType, const FileReference& recordScript)
        : type(recordType), script(recordScript), tree(kMemTypeTree)
    {
    }

    const TypeInfo* type;
    // A script component's script as the file refers to it ({0, 0} for none or one of no file),
    // which the reader binds as it produces the component, so that references to the component
    // read before its own data find it bound.
    FileReference script;
    TypeTree tree;
};

bool IsSameReference(const FileReference& a, const FileReference& b)
{
    return a.m_FileID == b.m_FileID && a.m_PathID == b.m_PathID;
}

InstanceID ScriptOf(const Object& object)
{
    const TypeInfo* type = object.GetTypeInfo();
    return type->classID == kMonoBehaviourClassID ? GetScriptBehaviourScript(static_cast<const Component&>(object)) : 0;
}
} // namespace

SerializedFileWriter::SerializedFileWriter(const core::string& filePath)
    : m_Entries(kMemSerialization), m_FilePath(filePath)
{
}

bool SerializedFileWriter::AddObject(Object& object, std::int64_t localIdentifier)
{
    for (const Entry& entry : m_Entries)
    {
        if (entry.localIdentifier == localIdentifier)
        {
            ErrorString(FormatString("Two objects share the local identifier %lld",
                                     static_cast<long long>(localIdentifier))
                            .c_str());
            return false;
        }
    }
    if (localIdentifier == 0)
    {
        ErrorString("Objects need a local identifier other than 0");
        return false;
    }
    m_Entries.push_back({&object, localIdentifier});
    return true;
}

bool SerializedFileWriter::WriteToMemory(dynamic_array<std::uint8_t>& out) const
{
    // The reader finds objects by binary search: the table is sorted by local identifier.
    dynamic_array<Entry> entries(m_Entries, kMemSerialization);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.localIdentifier < b.localIdentifier; });

    // One type record per class, in the order the classes first appear; a class whose layout
    // depends on the instance (a script component's holds its script's fields) has one per layout.
    dynamic_array<TypeRecord*> types(kMemSerialization);
    dynamic_array<std::uint32_t> typeIndexOfEntry(kMemSerialization);
    ScopedWriterReferences references(m_FilePath);
    bool built = true;
    for (const Entry& entry : entries)
    {
        const TypeInfo* type = entry.object->GetTypeInfo();
        const InstanceID scriptID = ScriptOf(*entry.object);
        const FileReference script = scriptID != 0 ? references.ReferenceTo(scriptID) : FileReference{0, 0};
        const bool perInstance = entry.object->HasInstanceDependentLayout();
        TypeTree own(kMemTypeTree);
        bool described = !perInstance || BuildTypeTree(*entry.object, own);
        std::uint32_t index = 0;
        while (index < types.size() &&
               (types[index]->type != type || !IsSameReference(types[index]->script, script) ||
                (perInstance && !IsTypeTreeEqual(types[index]->tree.Root(), own.Root()))))
            ++index;
        if (index == types.size())
        {
            TypeRecord* record = MOXEL_NEW(TypeRecord, kMemSerialization, type, script);
            types.push_back(record);
            if (perInstance)
                record->tree = std::move(own);
            else
                described = BuildTypeTree(*entry.object, record->tree);
        }
        if (!described)
        {
            ErrorString(FormatString("Could not describe the stored layout of class %s", type->name).c_str());
            built = false;
        }
        typeIndexOfEntry.push_back(index);
    }

    dynamic_array<dynamic_array<std::uint8_t>> streams(kMemSerialization);
    for (const Entry& entry : entries)
    {
        streams.emplace_back(kMemSerialization);
        WriteObjectStream(*entry.object, streams.back());
    }
    // The scripts the type records name, each once, as the file refers to them.
    dynamic_array<FileReference> scripts(kMemSerialization);
    dynamic_array<std::int16_t> scriptIndexOfType(kMemSerialization);
    for (const TypeRecord* record : types)
    {
        std::int16_t index = -1;
        const FileReference& script = record->script;
        if (script.m_PathID != 0)
        {
            index = 0;
            while (static_cast<size_t>(index) < scripts.size() && !IsSameReference(scripts[index], script))
                ++index;
            if (static_cast<size_t>(index) == scripts.size())
                scripts.push_back(script);
        }
        scriptIndexOfType.push_back(index);
    }

    dynamic_array<std::uint8_t> metadata(kMemSerialization);
    LittleEndianBytes meta(metadata);
    meta.Text(kSerializedFileEngineVersion);
    meta.I32(kLinuxStandaloneTarget);
    meta.U8(1); // type trees present
    meta.I32(static_cast<std::int32_t>(types.size()));
    for (size_t t = 0; t < types.size(); ++t)
    {
        const TypeRecord* record = types[t];
        meta.I32(record->type->classID);
        meta.U8(0); // not stripped
        meta.I16(scriptIndexOfType[t]);
        if (record->type->classID == kMonoBehaviourClassID)
            meta.Zeros(16); // script identifier
        meta.Zeros(16);     // old type hash
        if (!record->tree.WriteBlob(metadata, false))
            built = false;
    }
    meta.I32(static_cast<std::int32_t>(entries.size()));
    std::uint32_t dataLength = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        dataLength = (dataLength + 7u) & ~7u;
        meta.AlignTo(4);
        meta.I64(entries[i].localIdentifier);
        meta.U32(dataLength);
        meta.U32(static_cast<std::uint32_t>(streams[i].size()));
        meta.I32(static_cast<std::int32_t>(typeIndexOfEntry[i]));
        dataLength += static_cast<std::uint32_t>(streams[i].size());
    }
    meta.I32(static_cast<std::int32_t>(scripts.size()));
    for (const FileReference& script : scripts)
    {
        meta.I32(script.m_FileID);
        meta.AlignTo(4);
        meta.I64(script.m_PathID);
    }
    meta.I32(static_cast<std::int32_t>(references.GetExternals().size()));
    for (const core::string& external : references.GetExternals())
    {
        meta.Text("");  // no temporary path
        meta.Zeros(16); // no GUID: the path names the file
        meta.I32(0);    // a serialized file
        meta.Text(external.c_str());
    }
    meta.Text(""); // trailing text

    for (TypeRecord* record : types)
        MOXEL_DELETE(record, kMemSerialization);
    if (!built)
        return false;

    const std::uint32_t dataOffset = (kHeaderSize + static_cast<std::uint32_t>(metadata.size()) + 15u) & ~15u;
    out.clear();
    LittleEndianBytes file(out);
    file.Zeros(kHeaderSize);
    for (std::uint8_t byte : metadata)
        out.push_back(byte);
    file.Zeros(dataOffset - out.size());
    for (const dynamic_array<std::uint8_t>& stream : streams)
    {
        file.AlignTo(8, dataOffset);
        for (std::uint8_t byte : stream)
            out.push_back(byte);
    }
    PutBigEndianWord(out, 0, static_cast<std::uint32_t>(metadata.size()));
    PutBigEndianWord(out, 4, static_cast<std::uint32_t>(out.size()));
    PutBigEndianWord(out, 8, kCurrentSerializedFileVersion);
    PutBigEndianWord(out, 12, dataOffset);
    out[16] = 0; // little-endian
    return true;
}

bool SerializedFileWriter::WriteToFile(const core::string& path) const
{
    dynamic_array<std::uint8_t> bytes(kMemSerialization);
    if (!WriteToMemory(bytes))
        return false;
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
    {
        ErrorString(FormatString("Could not write the serialized file '%s'", path.c_str()).c_str());
        return false;
    }
    return true;
}
