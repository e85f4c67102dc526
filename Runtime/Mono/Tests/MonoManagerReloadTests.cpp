// The assembly load the player runs: a MonoManager written into a global-managers file by the
// build's own serialized-file writer, beside a "Managed" folder with the engine assembly, a game
// assembly compiled by mcs, a file that is no assembly and a name without a file, loaded back by
// the persistent manager into manager slot 5, which wakes it and so loads the assemblies. The
// fixture brings the host's own manager back afterwards.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/ScratchFolder.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
constexpr std::int64_t kScriptLocalID = 100;

bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

// The log lines in the order they were written; false when one is missing or out of order.
::testing::AssertionResult InOrder(const std::string& output, std::initializer_list<std::string> lines)
{
    std::size_t position = 0;
    for (const std::string& line : lines)
    {
        const std::size_t found = output.find(line, position);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << line << "\nin:\n" << output;
        position = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

class MonoManagerReloadTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        ASSERT_TRUE(m_Folder.IsValid());
        ASSERT_TRUE(m_Folder.MakeDirectory("Managed"));
        CreateAsyncReadManager();
        CreatePersistentObjectManager();
    }
    void TearDown() override
    {
        // The loaded objects go before the persistent manager that knows their files.
        dynamic_array<Object*> loaded(kMemTempAlloc);
        Object::FindObjectsOfTypes(loaded, TypeOf<MonoManager>(), TypeOf<MonoScript>(), nullptr);
        for (Object* object : loaded)
            DeleteObject(object);
        DestroyPersistentObjectManager();
        DestroyAsyncReadManager();
        ScriptObjectTest::TearDown();
    }

    void PlaceEngineAssembly()
    {
        ASSERT_TRUE(CopyFile(MOXEL_TEST_MANAGED_DIR "/MoxelEngine.dll", m_Folder / "Managed/MoxelEngine.dll"));
    }
    void PlaceGameAssemblies()
    {
        ASSERT_TRUE(CopyFile(MOXEL_TEST_MANAGED_DIR "/Game/Managed/Assembly-CSharp.dll",
                             m_Folder / "Managed/Assembly-CSharp.dll"));
        ASSERT_TRUE(m_Folder.MakeFile("Managed/Broken.dll", "MZ but no assembly follows"));
    }

    // Writes globalgamemanagers with a MonoManager naming the assemblies (and one script of the
    // game's class), then loads it as the player does. The current folder is the data folder.
    void WriteAndLoad(bool withScript)
    {
        FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
        const core::string path(ManagersPath().c_str());
        auto* manager = static_cast<MonoManager*>(
            ProduceObject(TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        dynamic_array<core::string> names(kMemScriptManager);
        dynamic_array<std::int32_t> kinds(kMemDynamicArray);
        for (const char* name : {"MoxelEngine.dll", "MoxelEditor.dll", "Assembly-CSharp.dll", "Broken.dll",
                                 "Missing.dll"})
        {
            names.push_back(core::string(name));
            kinds.push_back(kinds.size() < 2 ? kEngineAssemblyKind : kScriptAssemblyKind);
        }
        manager->SetAssemblies(names, kinds);
        SerializedFileWriter writer(path);
        MonoScript* script = nullptr;
        if (withScript)
        {
            script = static_cast<MonoScript*>(ProduceObject(
                TypeOf<MonoScript>(), GetPersistentObjectManager()->PathAndLocalIDToInstanceID(path, kScriptLocalID),
                kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(script, nullptr);
            script->SetName("GameBehaviour");
            script->SetClassName(core::string("GameBehaviour"));
            script->SetAssemblyName(core::string("Assembly-CSharp.dll"));
            InsertScriptInstanceID(manager->GetScripts(), *script);
            ASSERT_TRUE(writer.AddObject(*script, kScriptLocalID));
        }
        ASSERT_TRUE(writer.AddObject(*manager, kMonoManagerIndex + 1));
        ASSERT_TRUE(writer.WriteToFile(path));
        DeleteObject(manager);
        if (script != nullptr)
            DeleteObject(script);
        LoadGlobalManagers(path, core::string((m_Folder / "globalgamemanagers.assets").c_str()),
                           1 << kMonoManagerIndex);
    }

    std::string ManagersPath() const { return m_Folder / "globalgamemanagers"; }
    std::string Absolute(const char* relative) const { return m_Folder / relative; }

    ScratchFolder m_Folder;
};

// What the reload had done when script serialization's reset and the reload callbacks ran.
std::vector<std::string> s_ReloadSteps;
void RecordSerializationReset()
{
    s_ReloadSteps.push_back(GetScriptingClassForTypeEntry(TypeOf<Transform>()) != nullptr ? "reset after the maps"
                                                                                          : "reset before the maps");
}
void RecordDomainReloaded()
{
    s_ReloadSteps.push_back("domain reloaded");
}
void RecordReloadCompleted()
{
    s_ReloadSteps.push_back("reload completed");
}

TEST_F(MonoManagerReloadTest, TheEngineAssemblyLoadsFirstThenTheGamesAndItsClassesAreFoundByAssembly)
{
    PlaceEngineAssembly();
    PlaceGameAssemblies();
    s_ReloadSteps.clear();
    SetScriptSerializationCacheReset(&RecordSerializationReset);
    GetGlobalCallbackLists().scriptDomainReloaded.Register(&RecordDomainReloaded);
    GetGlobalCallbackLists().scriptReloadCompleted.Register(&RecordReloadCompleted);
    LogCapture capture;
    WriteAndLoad(true);
    SetScriptSerializationCacheReset(nullptr);
    GetGlobalCallbackLists().scriptDomainReloaded.Unregister(&RecordDomainReloaded);
    GetGlobalCallbackLists().scriptReloadCompleted.Unregister(&RecordReloadCompleted);
    EXPECT_EQ(s_ReloadSteps,
              (std::vector<std::string>{"reset after the maps", "domain reloaded", "reload completed"}));
    MonoManager* manager = GetMonoManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_GT(manager->GetInstanceID(), 0) << "the manager read from the file";

    EXPECT_TRUE(InOrder(capture.Output(),
                        {"Begin MonoManager ReloadAssembly\n",
                         "Loading " + Absolute("Managed/MoxelEngine.dll") + " into Moxel Child Domain\n",
                         "Loading " + Absolute("Managed/Assembly-CSharp.dll") + " into Moxel Child Domain\n",
                         "Failed loading assembly Managed/Broken.dll\n", "- Completed reload, in "}));
    const std::string output = capture.Output();
    EXPECT_EQ(output.find("Missing.dll"), std::string::npos) << "a name without a file is neither loaded nor reported";
    EXPECT_EQ(output.find("MoxelEditor.dll"), std::string::npos) << "the reserved slot is never loaded";
    // The time line: three decimals in a field of at least six characters.
    const std::size_t time = output.find("- Completed reload, in ");
    ASSERT_NE(time, std::string::npos);
    const std::string seconds = output.substr(time + 23, output.find(" seconds\n", time) - time - 23);
    EXPECT_GE(seconds.size(), 6u) << seconds;
    EXPECT_EQ(seconds[seconds.size() - 4], '.') << seconds;

    int failures = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message == "Loading script assembly \"Managed/Broken.dll\" failed!")
        {
            ++failures;
            EXPECT_EQ(entry.mode, 68);
            EXPECT_EQ(entry.instanceID, manager->GetInstanceID());
            EXPECT_EQ(entry.file, "Runtime/Mono/MonoManager");
            EXPECT_EQ(entry.line, 945);
        }
        else if (entry.mode == kLogModeError)
            ADD_FAILURE() << "unexpected error: " << entry.message;
    }
    EXPECT_EQ(failures, 1);

    // One entry per assembly up to the last one tried: the missing file was never tried.
    const auto& images = manager->GetScriptImages();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0], GetScriptingTestRuntime().engineImage);
    EXPECT_EQ(images[1], nullptr);
    EXPECT_NE(images[2], nullptr);
    EXPECT_EQ(images[3], nullptr);

    // The game's classes by assembly, with and without a namespace, and through the class lookups.
    ScriptingClassPtr game = manager->FindClassInAssembly(core::string("GameBehaviour"), core::string(""),
                                                          core::string("Assembly-CSharp.dll"));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(mono_class_get_image(game), images[2]);
    EXPECT_NE(FindScriptingClass("Assembly-CSharp.dll", "Game.Scripts", "NamespacedBehaviour"), nullptr);
    EXPECT_EQ(FindScriptingClass("Broken.dll", "", "GameBehaviour"), nullptr);
    EXPECT_EQ(manager->FindClassInAssembly(core::string("GameBehaviour"), core::string(""),
                                           core::string("Assembly-CSharp")),
              game)
        << "an unlisted name is asked of the runtime as a loaded assembly";
    // The engine tables were built over the loaded engine assembly: the player goes on.
    EXPECT_NE(GetCommonScriptingClassesIfExists(), nullptr);
    EXPECT_NE(GetScriptingClassForTypeEntry(TypeOf<Transform>()), nullptr);
    EXPECT_EQ(manager->GetCorlibScriptingClasses().engineImage, images[0]);

    // The script stored with the manager loads on demand and resolves the game's class when woken.
    ASSERT_EQ(manager->GetScripts().size(), 1u);
    MonoScript* script = manager->GetScripts()[0].GetIfOfType();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetClass(), game);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_FALSE(script->GetScriptCache()->methods[0].IsNull()) << "GameBehaviour.Update";
}

TEST_F(MonoManagerReloadTest, ASecondReloadIsRefusedAndChangesNothing)
{
    PlaceEngineAssembly();
    PlaceGameAssemblies();
    WriteAndLoad(false);
    MonoManager* manager = GetMonoManager();
    ASSERT_NE(manager, nullptr);
    const std::vector<MonoImage*> before(manager->GetScriptImages().begin(), manager->GetScriptImages().end());
    GameObject* go = MakeGameObject("kept");
    ScriptingObjectPtr wrapper = ScriptingWrapperForObject(go);
    ASSERT_NE(wrapper, nullptr);
    MonoBehaviour* behaviour = Make<MonoBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetClass(TestClass("PlainBehaviour"));
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);

    LogCapture capture;
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    int refusals = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        refusals += entry.message == "Reload Assembly may not be called multiple times in the player" ? 1 : 0;
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(capture.Output().find("Completed reload"), std::string::npos);
    EXPECT_EQ(capture.Output().find("Loading "), std::string::npos);
    EXPECT_EQ(std::vector<MonoImage*>(manager->GetScriptImages().begin(), manager->GetScriptImages().end()), before);
    EXPECT_EQ(ScriptingWrapperForObject(go), wrapper) << "no wrapper was dropped";
    EXPECT_EQ(GetScriptingWrapperNativePointer(wrapper), go);
    EXPECT_EQ(behaviour->GetInstance(), instance) << "the script instance was kept";
    EXPECT_EQ(GetScriptingWrapperNativePointer(instance), behaviour);
}

TEST_F(MonoManagerReloadTest, WithoutTheEngineAssemblyNothingElseLoadsAndTheTablesStayEmpty)
{
    PlaceGameAssemblies();
    LogCapture capture;
    WriteAndLoad(false);
    MonoManager* manager = GetMonoManager();
    ASSERT_NE(manager, nullptr);
    int failures = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        failures += entry.message == "Loading script assembly \"Managed/MoxelEngine.dll\" failed!" ? 1 : 0;
    EXPECT_EQ(failures, 1);
    const std::string output = capture.Output();
    EXPECT_NE(output.find("Begin MonoManager ReloadAssembly\n"), std::string::npos);
    EXPECT_EQ(output.find("Assembly-CSharp"), std::string::npos) << "the end half did not run";
    EXPECT_EQ(output.find("Completed reload"), std::string::npos);
    for (MonoImage* image : manager->GetScriptImages())
        EXPECT_EQ(image, nullptr);
    EXPECT_EQ(manager->GetEngineImage(), nullptr);
    EXPECT_EQ(GetScriptingClassForTypeEntry(TypeOf<Transform>()), nullptr);
    EXPECT_EQ(manager->GetCorlibScriptingClasses().int32, nullptr);
    EXPECT_EQ(manager->FindClassInAssembly(core::string("Object"), core::string("MoxelEngine"),
                                           core::string("MoxelEngine.dll")),
              nullptr);
}
// In a child started afresh (death-test style "threadsafe") whose scripting runtime never started:
// waking a MonoManager reports that and loads nothing.
void WakeWithoutTheRuntime()
{
    if (!StartChildObjectModel())
        std::_Exit(2);
    auto* manager =
        static_cast<MonoManager*>(ProduceObject(TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
    dynamic_array<core::string> names(kMemScriptManager);
    names.push_back(core::string("MoxelEngine.dll"));
    dynamic_array<std::int32_t> kinds(kMemDynamicArray);
    kinds.push_back(kEngineAssemblyKind);
    manager->SetAssemblies(names, kinds);
    LogCapture capture;
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    bool reported = false;
    for (const LogCapture::Entry& entry : capture.Entries())
        reported |= entry.message == "The scripting runtime is not running: the game's assemblies cannot be loaded.";
    const bool untouched = manager->GetScriptImages().empty() && manager->GetEngineImage() == nullptr;
    std::fprintf(stderr, reported && untouched ? "refused without a runtime\n" : "not refused\n");
    std::_Exit(reported && untouched ? 0 : 1);
}

TEST(MonoManagerWithoutRuntime, WakingItReportsThatTheRuntimeIsNotRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WakeWithoutTheRuntime(), testing::ExitedWithCode(0), "refused without a runtime");
}
} // namespace
