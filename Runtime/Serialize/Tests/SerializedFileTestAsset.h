#pragma once
// Test helpers for the serialized-file reader: a test asset class with an int, a string and a
// float, the stored tree of its current layout, its bytes in either byte order, and files of it
// written by the independent test writer.

#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/SerializedFileTestWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace serializedtest
{
constexpr ClassID kTestAssetClassID = 9300;

class SerializedTestAsset : public Object
{
    MOXEL_DECLARE_OBJECT_CLASS(SerializedTestAsset, Object)

    explicit SerializedTestAsset(MemLabelIdentifier label) : Object(label), m_Text(label) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Scale, "m_Scale");
    }

    void Reset() override { ++m_ResetCount; }
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override { Transfer(transfer); }
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override { Transfer(transfer); }

    std::int32_t m_Value = 0;
    core::string m_Text;
    float m_Scale = 0.0f;
    int m_ResetCount = 0;
};

inline TypeInfo SerializedTestAsset::s_TypeInfo;

inline void SerializedTestAsset::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<Object>();
    record.factory = &ProduceClassObject<SerializedTestAsset>;
    record.name = "SerializedTestAsset";
    record.classID = kTestAssetClassID;
    record.size = sizeof(SerializedTestAsset);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}

// The stored tree of the asset's current layout.
inline std::vector<Node> AssetTree()
{
    return {
        {0, "SerializedTestAsset", "Base", -1, 0x8000},
        {1, "int", "m_Value", 4},
        {1, "string", "m_Text", -1, 0x8000},
        {2, "Array", "Array", -1, 0x4001, 1},
        {3, "int", "size", 4, 0x1},
        {3, "char", "data", 1, 0x1},
        {1, "float", "m_Scale", 4},
    };
}

// The stream bytes of the current layout.
inline Bytes AssetBytes(std::int32_t value, const std::string& text, float scale, bool bigEndian)
{
    ByteWriter out(bigEndian);
    out.I32(value);
    out.I32(static_cast<std::int32_t>(text.size()));
    out.Raw(Bytes(text.begin(), text.end()));
    out.Align4();
    out.F32(scale);
    return out.Get();
}

inline TypeRecord AssetType(std::vector<Node> tree = AssetTree())
{
    TypeRecord type;
    type.classID = kTestAssetClassID;
    type.tree = std::move(tree);
    return type;
}

// An object record of the asset for any version: type index 0 from version 16, the class ID as
// identifier and class before.
inline ObjectRecord AssetObject(std::uint32_t version, std::int64_t id, Bytes data)
{
    ObjectRecord object;
    object.localIdentifier = id;
    object.type = version >= 16 ? 0 : kTestAssetClassID;
    object.classID = static_cast<std::int16_t>(kTestAssetClassID);
    object.data = std::move(data);
    return object;
}

// A file of one asset type and the given objects.
inline FileDescription AssetFile(std::uint32_t version, bool bigEndian, bool typeTrees = true)
{
    FileDescription file;
    file.version = version;
    file.bigEndian = bigEndian;
    file.typeTrees = typeTrees;
    file.types.push_back(AssetType());
    file.objects.push_back(AssetObject(version, 1, AssetBytes(7, "hello", 2.5f, bigEndian)));
    file.objects.push_back(AssetObject(version, 5, AssetBytes(-3, "", -1.0f, bigEndian)));
    return file;
}

} // namespace serializedtest
