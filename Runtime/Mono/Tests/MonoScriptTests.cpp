#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The stored layout of version-1 scripts: the assembly named by an identifier.
class OldScriptForm : public NamedObject
{
    MOXEL_DECLARE_OBJECT_CLASS(OldScriptForm, NamedObject)
    explicit OldScriptForm(MemLabelIdentifier label) : NamedObject(label) {}
    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override { Transfer(transfer); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        Super::Transfer(transfer);
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(nameSpace, "m_Namespace");
        if (hasIdentifier)
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
    }
    core::string className;
    core::string nameSpace;
    core::string identifier;
    bool hasIdentifier = true;
};
TypeInfo OldScriptForm::s_TypeInfo;
void OldScriptForm::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<NamedObject>();
    record.factory = &ProduceClassObject<OldScriptForm>;
    record.name = "OldScriptForm";
    record.classID = 9611;
    record.size = sizeof(OldScriptForm);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}
ScriptingTestClassRegistration s_OldScriptFormRegistration(&OldScriptForm::RegisterClass);

// Reads source's stored form (its tree and stream) into target with the safe reader.
bool SafeReadInto(Object& source, Object& target)
{
    TypeTree tree(kMemTypeTree);
    if (!BuildObjectTypeTree(source, tree))
        return false;
    const ObjectSafeReadResult result = SafeReadObjectStream(target, tree, WriteObjectStream(source));
    return result.begun && !result.failed;
}

class MonoScriptTest : public ScriptObjectTest
{
protected:
    MonoScript* NamedScript(const char* className, const char* nameSpace, const char* assembly)
    {
        MonoScript* script = Make<MonoScript>();
        script->SetClassName(core::string(className));
        script->SetNamespace(core::string(nameSpace));
        script->SetAssemblyName(core::string(assembly));
        return script;
    }
};

TEST_F(MonoScriptTest, TypeStatusClassifiesTheResolvedClass)
{
    struct Case
    {
        const char* className;
        int status;
    };
    const Case cases[] = {
        {"PlainBehaviour", kScriptTypeMonoBehaviour}, {"AbstractBehaviour", kScriptTypeAbstract},
        // The runtime reports interfaces as abstract classes.
        {"IBehaviourLike", kScriptTypeAbstract},      {"GenericBehaviour`1", kScriptTypeGeneric},
        {"NotABehaviour", kScriptTypeNotABehaviour},  {"NoSuchClass", kScriptTypeMissing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoScript* script = NamedScript(c.className, "MoxelEngine.Tests", "ScriptingTests.dll");
        EXPECT_EQ(script->GetScriptType(), kScriptTypeNotCompiled) << "not woken yet";
        EXPECT_EQ(script->GetClass(), nullptr);
        script->AwakeFromLoad(4);
        EXPECT_EQ(script->GetClass(), TestClass(c.className));
        EXPECT_EQ(script->GetScriptType(), c.status);
    }
}

void* AwakeOnLoadingThread(void* script)
{
    static_cast<MonoScript*>(script)->AwakeFromLoadThreaded();
    return nullptr;
}

TEST_F(MonoScriptTest, TheLoadingThreadsAwakeResolvesTheClassOnAThreadOfItsOwn)
{
    SavedScriptingRuntimeVersion savedVersion;
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    // The default execution order is asked of managed code, which only an attached thread may run.
    MonoScript* script = NamedScript("OrderedBehaviour", "MoxelEngine.Tests", "ScriptingTests.dll");
    Thread loading;
    ASSERT_TRUE(loading.Run(&AwakeOnLoadingThread, script));
    loading.WaitForExit(false);
    EXPECT_EQ(script->GetClass(), TestClass("OrderedBehaviour"));
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetScriptCache()->executionOrder, 7);
    EXPECT_EQ(GetScopeAttachedScriptingThreadCount(), 0) << "the thread let go of the runtime";

    // The main thread's awake that follows keeps what the loading thread built.
    MonoScriptCache* built = script->GetScriptCache();
    script->AwakeFromLoad(4 | 0x2);
    EXPECT_EQ(script->GetScriptCache(), built);
}

TEST_F(MonoScriptTest, ClassesAreFoundByAssemblyNamespaceAndName)
{
    struct Case
    {
        const char* className;
        const char* nameSpace;
        const char* assembly;
        MonoClass* expected;
    };
    MonoImage* engine = GetScriptingTestRuntime().engineImage;
    const Case cases[] = {
        {"PlainBehaviour", "MoxelEngine.Tests", "ScriptingTests", TestClass("PlainBehaviour")},
        {"PlainBehaviour", "MoxelEngine.Tests", "ScriptingTests.dll", TestClass("PlainBehaviour")},
        {"PlainBehaviour", "Probe.Sub", "ScriptingTests", TestClass("PlainBehaviour", "Probe.Sub")},
        {"Outer/Inner", "MoxelEngine.Tests", "ScriptingTests", TestClass("Outer/Inner")},
        {"MonoBehaviour", "MoxelEngine", "MoxelEngine.dll",
         mono_class_from_name(engine, "MoxelEngine", "MonoBehaviour")},
        {"String", "System", "mscorlib.dll", mono_get_string_class()},
        {"PlainBehaviour", "", "ScriptingTests", nullptr},
        {"PlainBehaviour", "MoxelEngine.Tests", "NoSuchAssembly.dll", nullptr},
        {"PlainBehaviour", "MoxelEngine.Tests", "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.assembly) + ":" + c.nameSpace + "." + c.className);
        EXPECT_EQ(Manager().FindClassInAssembly(core::string(c.className), core::string(c.nameSpace),
                                                core::string(c.assembly)),
                  c.expected);
    }
    EXPECT_NE(TestClass("Outer/Inner"), nullptr);
}

TEST_F(MonoScriptTest, ScriptsMadeForAClassNameItNestedAndJoinTheListOnce)
{
    MonoClass* inner = TestClass("Outer/Inner");
    MonoScript* script = ScriptFor(inner);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->GetScriptClassName().c_str(), "Outer/Inner");
    EXPECT_STREQ(script->GetNamespace().c_str(), "MoxelEngine.Tests");
    EXPECT_STREQ(script->GetAssemblyName().c_str(), "ScriptingTests");
    EXPECT_STREQ(script->GetScriptFullClassName().c_str(), "MoxelEngine.Tests.Outer/Inner");
    EXPECT_FALSE(script->IsEditorScript());
    EXPECT_EQ(script->GetClass(), inner);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);

    InsertScriptInstanceID(Manager().GetScripts(), *script);
    ASSERT_EQ(Manager().GetScripts().size(), 1u);
    EXPECT_EQ(Manager().GetScripts()[0].GetInstanceID(), script->GetInstanceID());
    EXPECT_EQ(CreateMonoScriptForClass(nullptr), nullptr);

    MonoScript* global = NamedScript("Loose", "", "ScriptingTests");
    EXPECT_STREQ(global->GetScriptFullClassName().c_str(), "Loose");
}

TEST_F(MonoScriptTest, TheListFindsScriptsByClassAndByName)
{
    MonoScript* plain = ScriptFor(TestClass("PlainBehaviour"));
    MonoScript* sub = ScriptFor(TestClass("PlainBehaviour", "Probe.Sub"));
    MonoScript* inner = ScriptFor(TestClass("Outer/Inner"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(inner, nullptr);
    const ScriptList& list = Manager().GetScripts();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].GetInstanceID() < list[1].GetInstanceID() &&
                list[1].GetInstanceID() < list[2].GetInstanceID());
    MonoScript* firstPlain = plain->GetInstanceID() < sub->GetInstanceID() ? plain : sub;

    struct Case
    {
        const char* name;
        MonoScript* expected;
    };
    const Case cases[] = {
        {"MoxelEngine.Tests.PlainBehaviour", plain},
        {"Probe.Sub.PlainBehaviour", sub},
        {"PlainBehaviour", firstPlain},
        {"Sub.PlainBehaviour", nullptr},
        {"Outer/Inner", inner},
        {"MoxelEngine.Tests.Outer/Inner", inner},
        {"Inner", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindMonoScriptByName(list, core::string(c.name)), c.expected);
    }

    EXPECT_EQ(FindMonoScriptForClass(list, TestClass("PlainBehaviour", "Probe.Sub")), sub);
    EXPECT_EQ(FindMonoScriptForClass(list, TestClass("NeedsPlain")), nullptr);
    // A script that went away is passed over.
    DeleteObject(sub);
    EXPECT_EQ(FindMonoScriptForClass(list, TestClass("PlainBehaviour", "Probe.Sub")), nullptr);
    EXPECT_EQ(FindMonoScriptByName(list, core::string("PlainBehaviour")), plain);
}

TEST_F(MonoScriptTest, EngineClassesMapToTheEngineAssemblysClassesOfTheirName)
{
    MonoImage* engine = GetScriptingTestRuntime().engineImage;
    EXPECT_EQ(GetScriptingClassForTypeEntry(TypeOf<MonoBehaviour>()),
              mono_class_from_name(engine, "MoxelEngine", "MonoBehaviour"));
    EXPECT_EQ(GetScriptingClassForTypeEntry(TypeOf<Behaviour>()),
              mono_class_from_name(engine, "MoxelEngine", "Behaviour"));
    EXPECT_EQ(GetScriptingClassForType(TypeOf<Component>()),
              mono_class_from_name(engine, "MoxelEngine", "Component"));
    EXPECT_EQ(GetScriptingClassForTypeEntry(TypeOf<Transform>()),
              mono_class_from_name(engine, "MoxelEngine", "Transform"));
    EXPECT_EQ(GetScriptingClassForTypeEntry(TypeOf<GameObject>()),
              mono_class_from_name(engine, "MoxelEngine", "GameObject"));
    // Classes without a managed class of their own take their nearest base's.
    EXPECT_EQ(GetScriptingClassForTypeEntry(FindTypeByName("MeshFilter")),
              mono_class_from_name(engine, "MoxelEngine", "Component"));
    EXPECT_EQ(GetScriptingClassForTypeEntry(nullptr), nullptr);
}

class MonoScriptTransferTest : public MonoScriptTest
{
protected:
    MonoScript* FilledScript()
    {
        MonoScript* script = NamedScript("Ab", "N", "A.dll");
        script->SetName("nm");
        script->SetExecutionOrder(-2);
        std::uint8_t hash[16];
        for (int i = 0; i < 16; ++i)
            hash[i] = static_cast<std::uint8_t>(0xA0 + i);
        script->SetPropertiesHash(Hash128(hash, sizeof(hash)));
        script->SetEditorScript(true);
        return script;
    }

    static std::vector<std::uint8_t> ExpectedLittleEndian()
    {
        std::vector<std::uint8_t> bytes = {2, 0, 0, 0, 'n', 'm', 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
        for (int i = 0; i < 16; ++i)
            bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
        const std::vector<std::uint8_t> tail = {2, 0, 0, 0, 'A', 'b', 0,   0,   1,   0,   0, 0, 'N', 0, 0,
                                                0, 5, 0, 0, 0,   'A', '.', 'd', 'l', 'l', 0, 0, 0,   1};
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    }

    static void ExpectSameFields(const MonoScript& read, const MonoScript& source)
    {
        EXPECT_STREQ(read.GetName(), source.GetName());
        EXPECT_EQ(read.GetExecutionOrder(), source.GetExecutionOrder());
        EXPECT_EQ(std::memcmp(&read.GetPropertiesHash(), &source.GetPropertiesHash(), sizeof(Hash128)), 0);
        EXPECT_EQ(read.GetScriptClassName(), source.GetScriptClassName());
        EXPECT_EQ(read.GetNamespace(), source.GetNamespace());
        EXPECT_EQ(read.GetAssemblyName(), source.GetAssemblyName());
        EXPECT_EQ(read.IsEditorScript(), source.IsEditorScript());
    }
};

TEST_F(MonoScriptTransferTest, StreamFormHoldsTheFieldsInOrderAndReadsBack)
{
    MonoScript* source = FilledScript();
    source->SetScript(core::string("text that is never stored"));
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, buffer));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), ExpectedLittleEndian());

    MonoScript* read = Make<MonoScript>();
    ASSERT_TRUE(ReadObjectFromVector(*read, buffer, kTransferCopyThroughMemory));
    ExpectSameFields(*read, *source);
    EXPECT_TRUE(read->GetScript().empty());
}

TEST_F(MonoScriptTransferTest, SwappedReadTurnsTheOrderAndLengthsAround)
{
    std::vector<std::uint8_t> bytes = {0, 0, 0, 2, 'n', 'm', 0, 0, 0xFF, 0xFF, 0xFF, 0xFE};
    for (int i = 0; i < 16; ++i)
        bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
    const std::vector<std::uint8_t> tail = {0, 0, 0, 2, 'A', 'b', 0,   0,   0,   0,   0, 1, 'N', 0, 0,
                                            0, 0, 0, 0, 5,   'A', '.', 'd', 'l', 'l', 0, 0, 0,   1};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBufferCacheReader cacher(buffer);
    SwappedStreamReadTransfer reader;
    reader.SetupRead(kTransferSwapEndianess, kMemBaseObject);
    reader.Bind(cacher, 0, buffer.size());
    MonoScript* read = Make<MonoScript>();
    read->VirtualTransferSwappedRead(reader);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.EndRead(), bytes.size());
    ExpectSameFields(*read, *FilledScript());
}

TEST_F(MonoScriptTransferTest, TypeTreeDescribesTheFieldsAndTheSafeReaderFollowsIt)
{
    MonoScript* source = FilledScript();
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*source, tree));
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "MonoScript");
    EXPECT_EQ(root.GetNode().m_Version, 4);
    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    const Field fields[] = {
        {"m_Name", "string", 0},
        {"m_ExecutionOrder", "int", 0x10},
        {"m_PropertiesHash", "Hash128", 0x10},
        {"m_ClassName", "string", 0x10},
        {"m_Namespace", "string", 0x10},
        {"m_AssemblyName", "string", 0x10},
        {"m_IsEditorScript", "bool", 0x1},
    };
    TypeTreeIterator child = root.FirstChild();
    for (const Field& field : fields)
    {
        SCOPED_TRACE(field.name);
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), field.name);
        EXPECT_STREQ(child.Type(), field.type);
        EXPECT_EQ(child.GetNode().m_MetaFlag & field.flags, field.flags);
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull()) << "no stored text";
    EXPECT_STREQ(root.FindChildByPath("m_PropertiesHash").FirstChild().Name(), "bytes[0]");

    MonoScript* read = Make<MonoScript>();
    LogCapture log;
    ASSERT_TRUE(SafeReadInto(*source, *read));
    ExpectSameFields(*read, *source);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MonoScriptTransferTest, VersionOneDataNamesItsAssemblyByIdentifier)
{
    struct Case
    {
        const char* identifier; // null: the field is absent
        const char* assembly;
        const char* nameSpace;
    };
    const Case cases[] = {
        {"Moxel Engine Special", "MoxelEngine.dll", "MoxelEngine"},
        {"Moxel Editor Special", "MoxelEditor.dll", "MoxelEditor"},
        {"Game", "Assembly - Game.dll", "Stored"},
        {"moxel engine special", "Assembly - moxel engine special.dll", "Stored"},
        {nullptr, "Assembly - .dll", "Stored"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier != nullptr ? c.identifier : "absent");
        OldScriptForm* old = static_cast<OldScriptForm*>(
            ProduceObject(TypeOf<OldScriptForm>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(old, nullptr);
        m_Made.push_back(old->GetInstanceID());
        old->className.assign("Old");
        old->nameSpace.assign("Stored");
        old->hasIdentifier = c.identifier != nullptr;
        old->identifier.assign(c.identifier != nullptr ? c.identifier : "");
        MonoScript* read = Make<MonoScript>();
        ASSERT_TRUE(SafeReadInto(*old, *read));
        EXPECT_STREQ(read->GetScriptClassName().c_str(), "Old");
        EXPECT_STREQ(read->GetAssemblyName().c_str(), c.assembly);
        EXPECT_STREQ(read->GetNamespace().c_str(), c.nameSpace);
    }

    // Current data keeps its names as stored.
    MonoScript* current = FilledScript();
    MonoScript* read = Make<MonoScript>();
    ASSERT_TRUE(SafeReadInto(*current, *read));
    EXPECT_STREQ(read->GetAssemblyName().c_str(), "A.dll");
}
} // namespace
