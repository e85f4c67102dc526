// The resource manager's dependency walks over assets of a real file: preloading wakes scripts
// before the objects that refer to them and loads each object once across a cycle, and collecting
// stops at IDs the output already holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace
{
using serializedtest::FileDescription;
using serializedtest::ObjectRecord;
using serializedtest::TypeRecord;

constexpr ClassID kTexture2DID = 28;
constexpr ClassID kMonoScriptID = 115;

// Instance IDs of the objects woken after loading, in wake order.
std::vector<InstanceID> s_Woken;

class ScriptStandIn : public Object
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(ScriptStandIn, Object, 115)
    explicit ScriptStandIn(MemLabelIdentifier label) : Object(label) {}
    void AwakeFromLoad(int) override { s_Woken.push_back(GetInstanceID()); }
};

class TextureStandIn : public Object
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(TextureStandIn, Object, 28)
    explicit TextureStandIn(MemLabelIdentifier label) : Object(label) {}
    void AwakeFromLoad(int) override { s_Woken.push_back(GetInstanceID()); }
};

// The manager's stream form with no container entries; references as instance IDs (m_PathID 0).
TestBytes EncodeRecords(const std::vector<std::vector<InstanceID>>& records)
{
    TestBytes out;
    const auto put = [&](std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(0, 4);
    put(records.size(), 4);
    for (const std::vector<InstanceID>& record : records) // asset first, then its dependencies
    {
        put(static_cast<std::uint32_t>(record[0]), 4);
        put(0, 8);
        put(record.size() - 1, 4);
        for (std::size_t i = 1; i < record.size(); ++i)
        {
            put(static_cast<std::uint32_t>(record[i]), 4);
            put(0, 8);
        }
    }
    return out;
}

std::vector<InstanceID> ToVector(const dynamic_array<InstanceID>& ids)
{
    return std::vector<InstanceID>(ids.begin(), ids.end());
}

class ResourceDependencyOrderTest : public serializedtest::PersistentManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterResourceManagerFactory());
        ASSERT_TRUE(
            AttachCoreClassFactory(kMonoScriptID, &ProduceClassObject<ScriptStandIn>, sizeof(ScriptStandIn)));
        ASSERT_TRUE(AttachCoreClassFactory(kTexture2DID, &ProduceClassObject<TextureStandIn>,
                                           sizeof(TextureStandIn)));
        RegisterAllClasses();
    }
    void SetUp() override
    {
        s_Woken.clear();
        PersistentManagerTest::SetUp();
    }
    void TearDown() override
    {
        for (InstanceID id : m_IDs)
        {
            const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
            if (found != GetInstanceIdMap()->end() && found->value != nullptr)
                DeleteObject(found->value);
        }
        if (m_Resources != nullptr)
            DeleteObject(m_Resources);
        PersistentManagerTest::TearDown();
        AttachCoreClassFactory(147, nullptr, 0);
        AttachCoreClassFactory(kMonoScriptID, nullptr, 0);
        AttachCoreClassFactory(kTexture2DID, nullptr, 0);
    }

    // "resources.assets" holding a texture or a script (nothing stored in either) at each local ID.
    void WriteAssets(const std::vector<std::pair<std::int64_t, ClassID>>& objects)
    {
        FileDescription file;
        file.typeTrees = false;
        TypeRecord texture;
        texture.classID = kTexture2DID;
        TypeRecord script;
        script.classID = kMonoScriptID;
        file.types = {texture, script};
        for (const auto& [local, classID] : objects)
        {
            ObjectRecord record;
            record.localIdentifier = local;
            record.type = classID == kTexture2DID ? 0 : 1;
            record.classID = static_cast<std::int16_t>(classID);
            file.objects.push_back(record);
        }
        WriteFile("resources.assets", file);
    }

    InstanceID IDOf(std::int64_t local)
    {
        const InstanceID id = m_Manager->PathAndLocalIDToInstanceID(core::string("resources.assets"), local);
        m_IDs.push_back(id);
        return id;
    }

    ResourceManager* ReadManager(const std::vector<std::vector<InstanceID>>& records)
    {
        m_Resources = static_cast<ResourceManager*>(
            ProduceObject(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (m_Resources == nullptr)
            return nullptr;
        const TestBytes bytes = EncodeRecords(records);
        TestCacheSource source(bytes, 16);
        StreamReadTransfer reader;
        reader.SetupRead(kNoTransferFlags, m_Resources->GetMemoryLabel());
        reader.Bind(source.Cacher(), 0, bytes.size());
        m_Resources->VirtualTransferStreamRead(reader);
        return reader.EndRead() == bytes.size() ? m_Resources : nullptr;
    }

    ResourceManager* m_Resources = nullptr;
    std::vector<InstanceID> m_IDs;
};

TEST_F(ResourceDependencyOrderTest, PreloadWakesScriptsFirstAndEachObjectOnceAcrossACycle)
{
    WriteAssets({{1, kTexture2DID},
                 {2, kTexture2DID},
                 {3, kMonoScriptID},
                 {4, kTexture2DID},
                 {5, kMonoScriptID},
                 {6, kTexture2DID}});
    const InstanceID asset = IDOf(1), texture = IDOf(2), script = IDOf(3), other = IDOf(4),
                     otherScript = IDOf(5), otherTexture = IDOf(6), missing = IDOf(99);
    // asset needs a texture, a script, a missing object and another asset; that one needs its own
    // script and texture and, closing the cycle, the first asset.
    ResourceManager* manager =
        ReadManager({{asset, texture, script, missing, other}, {other, otherScript, otherTexture, asset}});
    ASSERT_NE(manager, nullptr);

    manager->PreloadDependencies(asset);
    EXPECT_EQ(s_Woken, (std::vector<InstanceID>{script, otherScript, texture, other, otherTexture, asset}));

    // Everything is in memory now: a second preload wakes nothing again.
    s_Woken.clear();
    manager->PreloadDependencies(asset);
    manager->PreloadDependencies(other);
    EXPECT_TRUE(s_Woken.empty());
}

TEST_F(ResourceDependencyOrderTest, CollectingStopsAtIDsTheOutputAlreadyHolds)
{
    // a needs b and c, c needs d: an ID already in the output is neither added nor walked into.
    const InstanceID a = IDOf(1), b = IDOf(2), c = IDOf(3), d = IDOf(4), e = IDOf(5);
    ResourceManager* manager = ReadManager({{a, b, c}, {c, d}});
    ASSERT_NE(manager, nullptr);

    struct Case
    {
        std::vector<InstanceID> before;
        std::vector<InstanceID> after;
    };
    const Case cases[] = {
        {{}, {a, b, c, d}},
        {{e}, {e, a, b, c, d}},
        {{c}, {c, a, b}},
        {{a}, {a}},
    };
    for (const Case& test : cases)
    {
        dynamic_array<InstanceID> out(kMemTempAlloc);
        for (InstanceID id : test.before)
            out.push_back(id);
        manager->GetDependencies(a, out);
        EXPECT_EQ(ToVector(out), test.after);
    }
    EXPECT_TRUE(s_Woken.empty()) << "collecting loads nothing";
}
} // namespace
