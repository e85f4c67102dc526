// Script behaviours loaded from a data file over the real runtime: the script the file records for
// a behaviour is bound when the behaviour is produced, before its data is read, and a behaviour whose
// stored data does not match its layout is reported under the name of its loaded script.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestWriter.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
using serializedtest::Bytes;
using serializedtest::ByteWriter;

constexpr std::int64_t kScriptLocalID = 100;
constexpr std::int64_t kBehaviourLocalID = 200;
constexpr std::int32_t kStoredBehaviourBytes = 36;

// A script behaviour's stored fields: no owner, enabled, the script kScriptLocalID of this file and
// the name "abcd" (four characters, so no padding follows), then extraBytes the layout does not read.
Bytes BehaviourData(std::size_t extraBytes)
{
    ByteWriter out(false);
    out.I32(0); // m_GameObject
    out.I64(0);
    out.U8(1); // m_Enabled
    out.Align4();
    out.I32(0); // m_Script
    out.I64(kScriptLocalID);
    out.I32(4); // m_Name
    out.Raw(Bytes{'a', 'b', 'c', 'd'});
    Bytes bytes = out.Get();
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kStoredBehaviourBytes));
    bytes.resize(bytes.size() + extraBytes, 0);
    return bytes;
}

enum class ScriptUnderID
{
    kScriptAsset,
    kOtherObject,
    kNothing,
};

class ScriptBehaviourLoadingTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        ASSERT_TRUE(m_Folder.IsValid());
        CreateAsyncReadManager();
        CreatePersistentObjectManager();
        m_Manager = GetPersistentObjectManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // Loaded objects go before the persistent manager that knows their files.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = InstanceIDToObjectThreadSafe(*it, true))
                DeleteObject(object);
        m_Made.clear();
        DestroyPersistentObjectManager();
        DestroyAsyncReadManager();
        ScriptObjectTest::TearDown();
    }

    core::string PathOf(const char* name) const { return core::string((m_Folder / name).c_str()); }
    InstanceID IDInFile(const core::string& path, std::int64_t localIdentifier)
    {
        return m_Manager->PathAndLocalIDToInstanceID(path, localIdentifier);
    }

    // A live object known to the persistent manager as the file's object kScriptLocalID, which the
    // file itself does not hold: a script asset of the class, or a game object.
    void PlaceUnderScriptID(const core::string& path, ScriptUnderID what, MonoClass* klass)
    {
        if (what == ScriptUnderID::kNothing)
            return;
        const InstanceID id = IDInFile(path, kScriptLocalID);
        const TypeInfo* type =
            what == ScriptUnderID::kScriptAsset ? TypeOf<MonoScript>() : TypeOf<GameObject>();
        Object* object = ProduceObject(type, id, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        m_Made.push_back(id);
        object->Reset();
        if (what == ScriptUnderID::kScriptAsset)
            static_cast<MonoScript*>(object)->Init(klass);
        object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }

    // One script behaviour whose type record names script type 0, the file's object kScriptLocalID.
    void WriteBehaviourFile(const char* name, std::size_t extraBytes)
    {
        serializedtest::FileDescription file;
        file.typeTrees = false;
        serializedtest::TypeRecord type;
        type.classID = 114;
        type.scriptTypeIndex = 0;
        file.types.push_back(type);
        serializedtest::ObjectRecord object;
        object.localIdentifier = kBehaviourLocalID;
        object.type = 0;
        object.data = BehaviourData(extraBytes);
        file.objects.push_back(object);
        serializedtest::ScriptTypeRecord script;
        script.fileIndex = 0;
        script.localIdentifier = kScriptLocalID;
        file.scriptTypes.push_back(script);
        const Bytes bytes = WriteSerializedFile(file);
        ASSERT_TRUE(m_Folder.MakeFile(name, std::string(bytes.begin(), bytes.end())));
    }

    ScratchFolder m_Folder;
    PersistentObjectManager* m_Manager = nullptr;
};

TEST_F(ScriptBehaviourLoadingTest, TheRecordedScriptIsBoundWhenTheBehaviourIsProducedBeforeItsDataIsRead)
{
    struct Case
    {
        const char* file;
        ScriptUnderID underID;
        bool bound;
    };
    const Case cases[] = {
        {"script.assets", ScriptUnderID::kScriptAsset, true},
        {"other.assets", ScriptUnderID::kOtherObject, false},
        {"missing.assets", ScriptUnderID::kNothing, false},
    };
    MonoClass* plain = TestClass("PlainBehaviour");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const core::string path = PathOf(c.file);
        WriteBehaviourFile(c.file, 0);
        PlaceUnderScriptID(path, c.underID, plain);
        const InstanceID scriptID = IDInFile(path, kScriptLocalID);
        const InstanceID behaviourID = IDInFile(path, kBehaviourLocalID);
        m_Made.push_back(behaviourID);
        const int constructedBefore = ConstructedPlainBehaviours();

        // A reference handed out on the loading thread produces the behaviour without reading it.
        Object* produced = m_Manager->InstanceIDToObjectThreaded(behaviourID);
        ASSERT_NE(produced, nullptr);
        ASSERT_TRUE(produced->IsDerivedFrom(TypeOf<MonoBehaviour>()));
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(produced);
        EXPECT_STREQ(behaviour->GetName(), "") << "the data is not read yet";
        EXPECT_EQ(behaviour->GetScript().GetInstanceID(), scriptID);
        EXPECT_EQ(behaviour->GetClass(), c.bound ? plain : nullptr);
        EXPECT_EQ(behaviour->GetInstance() != nullptr, c.bound);
        if (c.bound)
        {
            EXPECT_EQ(GetMonoObjectScriptingBridge()->GetBoundObject(behaviour->GetInstance()), behaviour);
            EXPECT_EQ(ConstructedPlainBehaviours(), constructedBefore + 1);
        }
        MonoObject* instance = behaviour->GetInstance();

        // Reading the data that names the same script keeps the binding made at production.
        m_Manager->IntegratePendingActivations();
        EXPECT_EQ(InstanceIDToObject(behaviourID, false), produced);
        EXPECT_STREQ(behaviour->GetName(), "abcd");
        EXPECT_EQ(behaviour->GetScript().GetInstanceID(), scriptID);
        EXPECT_EQ(behaviour->GetInstance(), instance);
        EXPECT_EQ(ConstructedPlainBehaviours(), constructedBefore + (c.bound ? 1 : 0));
    }
}

TEST_F(ScriptBehaviourLoadingTest, ALayoutMismatchNamesTheLoadedScriptByItsFullName)
{
    struct Case
    {
        const char* file;
        MonoClass* klass;
        const char* described;
    };
    const Case cases[] = {
        {"engine.assets", TestClass("PlainBehaviour"), "probably MoxelEngine.Tests.PlainBehaviour?"},
        {"probe.assets", TestClass("PlainBehaviour", "Probe.Sub"), "probably Probe.Sub.PlainBehaviour?"},
        {"unloaded.assets", nullptr, "script unknown or not yet loaded"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const core::string path = PathOf(c.file);
        constexpr std::size_t kExtraBytes = 4;
        WriteBehaviourFile(c.file, kExtraBytes);
        PlaceUnderScriptID(path, c.klass != nullptr ? ScriptUnderID::kScriptAsset : ScriptUnderID::kNothing,
                           c.klass);
        const InstanceID behaviourID = IDInFile(path, kBehaviourLocalID);
        m_Made.push_back(behaviourID);

        LogCapture log;
        Object* loaded = LoadPersistentObject(behaviourID);
        ASSERT_NE(loaded, nullptr) << "the read counts as done";
        const std::string expected = std::string("A script behaviour (") + c.described +
                                     ") has a different serialization layout when loading. (Read " +
                                     std::to_string(kStoredBehaviourBytes) + " bytes but expected " +
                                     std::to_string(kStoredBehaviourBytes + kExtraBytes) +
                                     " bytes)\nDid you #ifdef MOXEL_EDITOR a section of your serialized "
                                     "properties in any of your scripts?";
        bool reported = false;
        for (const LogCapture::Entry& entry : log.Entries())
            reported = reported || entry.message == expected;
        EXPECT_TRUE(reported) << log.Output();
    }
}
} // namespace
