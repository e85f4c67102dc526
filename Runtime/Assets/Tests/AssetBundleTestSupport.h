#pragma once
// Test support for asset bundles: the object model brought up with the bundle's factory attached,
// an encoder of the bundle's stream form written independently of the class (little- or
// big-endian, from a plain description), and one-call stream reads of such bytes into a bundle.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TransferConverters.h"

namespace bundletest
{
struct Entry
{
    std::string key;
    std::int32_t preloadIndex = 0;
    std::int32_t preloadSize = 0;
    InstanceID asset = 0;
};

// A bundle as stored; references are instance IDs (the in-memory form: m_PathID 0).
struct Description
{
    std::string name;
    std::vector<InstanceID> preloadTable;
    std::vector<Entry> container; // in stored order
    Entry mainAsset;
    std::uint32_t runtimeCompatibility = 1;
    std::string bundleName;
    std::vector<std::string> dependencies;
    bool streamedScenes = false;
    std::int32_t pathFlags = 3;
};

class StreamBytes
{
public:
    explicit StreamBytes(bool bigEndian) : m_BigEndian(bigEndian) {}

    StreamBytes& U8(std::uint8_t value)
    {
        m_Bytes.push_back(value);
        return *this;
    }
    StreamBytes& U32(std::uint32_t value) { return Put(value, 4); }
    StreamBytes& I32(std::int32_t value) { return Put(static_cast<std::uint32_t>(value), 4); }
    StreamBytes& I64(std::int64_t value) { return Put(static_cast<std::uint64_t>(value), 8); }
    StreamBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    StreamBytes& String(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    StreamBytes& Reference(InstanceID id)
    {
        I32(id);
        return I64(0);
    }
    StreamBytes& Info(const Entry& entry)
    {
        I32(entry.preloadIndex);
        I32(entry.preloadSize);
        return Reference(entry.asset);
    }
    const TestBytes& Bytes() const { return m_Bytes; }

private:
    StreamBytes& Put(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            const int shift = m_BigEndian ? 8 * (width - 1 - i) : 8 * i;
            m_Bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }

    bool m_BigEndian;
    TestBytes m_Bytes;
};

inline TestBytes Encode(const Description& bundle, bool bigEndian = false)
{
    StreamBytes out(bigEndian);
    out.String(bundle.name);
    out.U32(static_cast<std::uint32_t>(bundle.preloadTable.size()));
    for (InstanceID id : bundle.preloadTable)
        out.Reference(id);
    out.Align();
    out.U32(static_cast<std::uint32_t>(bundle.container.size()));
    for (const Entry& entry : bundle.container)
        out.String(entry.key).Info(entry);
    out.Info(bundle.mainAsset);
    out.U32(bundle.runtimeCompatibility);
    out.String(bundle.bundleName);
    out.U32(static_cast<std::uint32_t>(bundle.dependencies.size()));
    for (const std::string& dependency : bundle.dependencies)
        out.String(dependency);
    out.Align();
    out.U8(bundle.streamedScenes ? 1 : 0).Align();
    out.I32(bundle.pathFlags);
    return out.Bytes();
}

struct ReadOutcome
{
    bool outOfBounds;
    std::uint64_t consumed;
};

// Reads bytes into bundle with the native or the byte-swapping stream reader.
template <class Reader = StreamReadTransfer>
ReadOutcome ReadStream(AssetBundle& bundle, const TestBytes& bytes, TransferFlags flags = kNoTransferFlags)
{
    // Other bytes follow, as other objects follow one in a file.
    TestBytes data = bytes;
    data.resize(bytes.size() + 8, 0xEE);
    TestCacheSource source(data, 16);
    Reader reader;
    reader.SetupRead(flags, bundle.GetMemoryLabel());
    reader.Bind(source.Cacher(), 0, bytes.size());
    if constexpr (std::is_same_v<Reader, StreamReadTransfer>)
        bundle.VirtualTransferStreamRead(reader);
    else
        bundle.VirtualTransferSwappedRead(reader);
    const bool outOfBounds = reader.IsOutOfBounds();
    return {outOfBounds, reader.EndRead()};
}

// The keys and asset IDs of a range, in range order.
inline std::vector<std::pair<std::string, InstanceID>> Entries(AssetEntryRange range)
{
    std::vector<std::pair<std::string, InstanceID>> out;
    for (AssetContainer::const_iterator it = range.first; it != range.second; ++it)
        out.emplace_back(std::string(it->first.data(), it->first.size()), it->second.asset.GetInstanceID());
    return out;
}

inline std::vector<InstanceID> IDs(const dynamic_array<InstanceID>& list)
{
    return std::vector<InstanceID>(list.begin(), list.end());
}

class AssetBundleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(RegisterAssetBundleFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        RegisterTypeConverters();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        SetAssetStoredTypeQuery(nullptr);
        ClearTypeConverters();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(142, nullptr, 0);
    }

    AssetBundle* MakeBundle()
    {
        Object* object = ProduceObject(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            m_Objects.push_back(object);
        return static_cast<AssetBundle*>(object);
    }
    // A bundle read from the stream form of description.
    AssetBundle* MakeBundle(const Description& description)
    {
        AssetBundle* bundle = MakeBundle();
        if (bundle == nullptr)
            return nullptr;
        const ReadOutcome outcome = ReadStream(*bundle, Encode(description));
        EXPECT_FALSE(outcome.outOfBounds);
        return bundle;
    }

    std::vector<Object*> m_Objects;
};
} // namespace bundletest
