// The MonoManager's stored form through every visitor, the kinds older data gets from the names,
// and the queries over the assembly list. The managers these tests make take manager slot 5 from
// the host's; the fixture brings the host's back afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// The stored layout of version 2: no kinds yet.
class OldMonoManagerForm : public NamedObject
{
    MOXEL_DECLARE_OBJECT_CLASS(OldMonoManagerForm, NamedObject)
    explicit OldMonoManagerForm(MemLabelIdentifier label) : NamedObject(label) {}
    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override { Transfer(transfer); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(scripts, "m_Scripts", "set");
        transfer.Transfer(names, "m_AssemblyNames");
        transfer.Align();
    }
    ScriptList scripts;
    dynamic_array<core::string> names;
};
TypeInfo OldMonoManagerForm::s_TypeInfo;
void OldMonoManagerForm::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<NamedObject>();
    record.factory = &ProduceClassObject<OldMonoManagerForm>;
    record.name = "OldMonoManagerForm";
    record.classID = 9613;
    record.size = sizeof(OldMonoManagerForm);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}
ScriptingTestClassRegistration s_OldMonoManagerFormRegistration(&OldMonoManagerForm::RegisterClass);

dynamic_array<core::string> Names(std::initializer_list<const char*> names)
{
    dynamic_array<core::string> out(kMemScriptManager);
    for (const char* name : names)
        out.push_back(core::string(name));
    return out;
}

dynamic_array<std::int32_t> Kinds(std::initializer_list<std::int32_t> kinds)
{
    dynamic_array<std::int32_t> out(kMemDynamicArray);
    for (std::int32_t kind : kinds)
        out.push_back(kind);
    return out;
}

// Reads source's stored form (its tree and stream) into target with the safe reader.
bool SafeReadInto(Object& source, Object& target)
{
    TypeTree tree(kMemTypeTree);
    if (!BuildObjectTypeTree(source, tree))
        return false;
    const ObjectSafeReadResult result = SafeReadObjectStream(target, tree, WriteObjectStream(source));
    return result.begun && !result.failed;
}

class MonoManagerTest : public ScriptObjectTest
{
protected:
    MonoManager* Filled()
    {
        MonoManager* manager = Make<MonoManager>();
        manager->SetAssemblies(Names({"MoxelEngine.dll", "Game", "Lib12"}), Kinds({0, 1, 2}));
        return manager;
    }
};

TEST_F(MonoManagerTest, TheStreamHoldsScriptsNamesAndKindsWithTheirPadding)
{
    MonoManager* source = Filled();
    // No scripts: the count alone, no padding. "MoxelEngine.dll" takes 15 bytes and 1 of padding,
    // "Game" none, "Lib12" 3.
    const TestBytes expected =
        StreamBytes().I32(0).I32(3).Str("MoxelEngine.dll").Str("Game").Str("Lib12").I32(3).I32(0).I32(1).I32(2).Bytes();
    EXPECT_EQ(WriteObjectStream(*source), expected);

    // Without file references, each script is its instance ID as the file ID and a path ID of 0.
    source->GetScripts().push_back(PPtr<MonoScript>(-40));
    source->GetScripts().push_back(PPtr<MonoScript>(-2));
    const TestBytes withScripts = WriteObjectStream(*source);
    const TestBytes scripts = StreamBytes().I32(2).Link(-40).Link(-2).Bytes();
    ASSERT_GE(withScripts.size(), scripts.size());
    EXPECT_EQ(TestBytes(withScripts.begin(), withScripts.begin() + scripts.size()), scripts);

    // Reading back, and reading a shorter list over a longer one, leave exactly what was stored.
    MonoManager* read = Make<MonoManager>();
    read->SetAssemblies(Names({"a", "b", "c", "d"}), Kinds({2, 2, 2, 2}));
    for (int i = 0; i < 5; ++i)
        read->GetScripts().push_back(PPtr<MonoScript>(-100 - 2 * i));
    const TestReadResult result = ReadObjectStream(*read, withScripts);
    EXPECT_EQ(result.consumed, withScripts.size());
    EXPECT_FALSE(result.outOfBounds);
    ASSERT_EQ(read->GetScripts().size(), 2u);
    EXPECT_EQ(read->GetScripts()[0].GetInstanceID(), -40);
    EXPECT_EQ(read->GetScripts()[1].GetInstanceID(), -2);
    ASSERT_EQ(read->GetAssemblyNames().size(), 3u);
    EXPECT_STREQ(read->GetAssemblyNames()[2].c_str(), "Lib12");
    ASSERT_EQ(read->GetAssemblyTypes().size(), 3u);
    EXPECT_EQ(read->GetAssemblyTypes()[1], 1);
}

TEST_F(MonoManagerTest, TheByteSwappedReadSwapsEveryCountLengthAndInteger)
{
    const TestBytes bytes = StreamBytes(true).I32(1).Link(-40).I32(1).Str("Lib12").I32(1).I32(2).Bytes();
    MonoManager* read = Make<MonoManager>();
    const TestReadResult result = ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes, kTransferSwapEndianess);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.consumed, bytes.size());
    ASSERT_EQ(read->GetScripts().size(), 1u);
    EXPECT_EQ(read->GetScripts()[0].GetInstanceID(), -40);
    ASSERT_EQ(read->GetAssemblyNames().size(), 1u);
    EXPECT_STREQ(read->GetAssemblyNames()[0].c_str(), "Lib12");
    EXPECT_EQ(read->GetAssemblyType(0), 2);
}

TEST_F(MonoManagerTest, TheTypeTreeNamesTheFieldsOfVersionThree)
{
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*Filled(), tree));
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "MonoManager");
    EXPECT_EQ(root.GetNode().m_Version, 3);
    const struct
    {
        const char* name;
        const char* type;
        bool aligned;
    } fields[] = {
        {"m_Scripts", "set", false},
        {"m_AssemblyNames", "vector", true},
        {"m_AssemblyTypes", "vector", true},
    };
    TypeTreeIterator child = root.FirstChild();
    for (const auto& field : fields)
    {
        SCOPED_TRACE(field.name);
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), field.name);
        EXPECT_STREQ(child.Type(), field.type);
        EXPECT_EQ((child.GetNode().m_MetaFlag & kMetaFlagAlignBytes) != 0, field.aligned);
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull());
    const TypeTreeIterator element = root.FirstChild().FirstChild().FirstChild().Next();
    EXPECT_STREQ(element.Type(), "PPtr<MonoScript>");
}

TEST_F(MonoManagerTest, OlderDataGetsItsKindsFromTheNames)
{
    OldMonoManagerForm* old = Make<OldMonoManagerForm>();
    old->names = Names({"MoxelEngine.dll", "Anything.dll", "Assembly-CSharp.dll", "Newtonsoft.Json.dll",
                        "Assembly-UnityScript.dll", "MoxelEngine.UI.dll"});
    MonoManager* read = Make<MonoManager>();
    read->SetAssemblies(Names({}), Kinds({9, 9}));
    ASSERT_TRUE(SafeReadInto(*old, *read));
    ASSERT_EQ(read->GetAssemblyTypes().size(), 6u);
    const std::int32_t expected[] = {0, 0, 1, 2, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read->GetAssemblyTypes()[i], expected[i]) << i;

    // Data of version 3 keeps its stored kinds.
    MonoManager* current = Filled();
    current->SetAssemblies(Names({"MoxelEngine.dll", "Game", "Lib12"}), Kinds({2, 0, 1}));
    MonoManager* readCurrent = Make<MonoManager>();
    ASSERT_TRUE(SafeReadInto(*current, *readCurrent));
    ASSERT_EQ(readCurrent->GetAssemblyTypes().size(), 3u);
    EXPECT_EQ(readCurrent->GetAssemblyTypes()[0], 2);
    EXPECT_EQ(readCurrent->GetAssemblyTypes()[2], 1);
}

TEST_F(MonoManagerTest, TheAssemblyListAnswersByIndexNameAndImage)
{
    // The host's manager over the build's assemblies.
    MonoManager& host = Manager();
    MonoImage* engine = GetScriptingTestRuntime().engineImage;
    MonoImage* tests = GetScriptingTestRuntime().testsImage;
    EXPECT_EQ(host.GetAssemblyIndexFromAssemblyName(core::string("ScriptingTests.dll")), 2);
    EXPECT_EQ(host.GetAssemblyIndexFromAssemblyName(core::string("Nothing.dll")), -1);
    EXPECT_EQ(host.GetAssemblyIndexFromImage(tests), 2);
    EXPECT_EQ(host.GetAssemblyIndexFromImage(nullptr), -1);
    EXPECT_STREQ(host.GetAssemblyNameOfImage(engine).c_str(), "MoxelEngine.dll");
    EXPECT_STREQ(host.GetAssemblyName(1).c_str(), "") << "never loaded";
    EXPECT_STREQ(host.GetAssemblyName(7).c_str(), "");
    EXPECT_EQ(host.GetAssembly(0), mono_image_get_assembly(engine));
    EXPECT_EQ(host.GetAssembly(1), nullptr);
    EXPECT_EQ(host.GetAssemblyType(-1), 2);
    EXPECT_EQ(host.GetAssemblyType(3), 2);
    EXPECT_EQ(host.GetAssemblyType(0), 0);
    EXPECT_STREQ(host.GetAssemblyPath(2).c_str(), "Managed/ScriptingTests.dll");
    EXPECT_TRUE(host.IsScriptAssemblyPath(core::string("Managed/ScriptingTests.dll")));
    EXPECT_TRUE(host.IsScriptAssemblyPath(core::string(GetScriptingTestBuildFolder()) + "\\Managed\\ScriptingTests.dll"));
    EXPECT_FALSE(host.IsScriptAssemblyPath(core::string("Managed/MoxelEngine.dll"))) << "the engine's are not";
    EXPECT_STREQ(GetAssemblyMdbPath(core::string("Managed/A.dll")).c_str(), "Managed/A.dll.mdb");
    EXPECT_STREQ(GetAssemblyPdbPath(core::string("Managed/A.dll")).c_str(), "Managed/A.pdb");
    EXPECT_STREQ(GetAssemblyPdbPath(core::string("Managed/A")).c_str(), "Managed/A.pdb");
}

TEST_F(MonoManagerTest, ClassesAndMethodsAreFoundByAssemblyImageAndName)
{
    MonoManager& host = Manager();
    MonoImage* engine = GetScriptingTestRuntime().engineImage;
    EXPECT_EQ(host.GetEngineClass("Transform", false), mono_class_from_name(engine, "MoxelEngine", "Transform"));
    EXPECT_EQ(host.GetClassFromEngineImage("SceneManager", "MoxelEngine.SceneManagement", false),
              mono_class_from_name(engine, "MoxelEngine.SceneManagement", "SceneManager"));
    {
        LogCapture capture;
        EXPECT_EQ(host.GetEngineClass("Nothing", true), nullptr);
        EXPECT_TRUE(capture.Entries().empty()) << "quiet";
        EXPECT_EQ(host.GetEngineClass("Nothing", false), nullptr);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message,
                  "Mono Class Nothing couldn't be found! This might lead to random crashes later on!");
    }
    EXPECT_EQ(host.FindClassCaseInsensitive("plainbehaviour", "moxelengine.tests"), TestClass("PlainBehaviour"));
    EXPECT_EQ(host.FindClassCaseInsensitive("String", "System"), nullptr) << "the core library is not searched";
    EXPECT_EQ(host.FindClassInLoadedAssemblies("String", "System"), mono_get_string_class());
    EXPECT_EQ(host.FindClassInLoadedAssemblies("PlainBehaviour", "Probe.Sub"), TestClass("PlainBehaviour", "Probe.Sub"));
    MonoMethod* update = FindMethodInImage(GetScriptingTestRuntime().testsImage, "MoxelEngine.Tests", "PlainStart", "Start");
    ASSERT_NE(update, nullptr);
    EXPECT_STREQ(mono_method_get_name(update), "Start");
    EXPECT_EQ(FindMethodInImage(nullptr, "MoxelEngine.Tests", "PlainStart", "Start"), nullptr);
    EXPECT_EQ(FindMethodInImage(GetScriptingTestRuntime().testsImage, "MoxelEngine.Tests", "PlainStart", "Nope"),
              nullptr);
}
} // namespace
