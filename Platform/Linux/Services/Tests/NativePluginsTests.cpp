#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "Platform/Linux/Services/NativePlugins.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/GameDataFolderHandler.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
class NativePluginsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Game.IsValid());
        ASSERT_TRUE(m_Game.MakeDirectory("Game_Data"));
        ASSERT_TRUE(m_Game.MakeDirectory("Game_Data/Plugins"));
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(GameDataFolderHandler, kMemFile, m_Game / "Game_Data"),
                                   MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/")),
                  nullptr);
    }
    void TearDown() override { DestroyFileSystem(); }

    std::string Plugins() const { return m_Game / "Game_Data/Plugins"; }
    std::string Architecture() const { return Plugins() + "/x86_64"; }

    static bool Copy(const char* from, const std::string& to)
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(to).parent_path(), error);
        return std::filesystem::copy_file(from, to, error);
    }

    // A file of the game's folder, with the folders above it.
    bool Write(const std::string& relative, const std::string& contents) const
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(m_Game / relative).parent_path(), error);
        return m_Game.MakeFile(relative, contents);
    }

    ScratchFolder m_Game;
};

// Runs a preload in a child process, whose loaded libraries start out as the test executable's
// own, and exits with 0 when the output and result were as expected, else prints what came.
void ExpectPreloadInFreshProcess(const std::string& expectedOutput, bool expectedResult)
{
    EXPECT_EXIT(
        {
            LogCapture capture;
            const bool result = PreloadNativePlugins();
            const std::string output = capture.Output();
            if (output != expectedOutput || result != expectedResult)
            {
                fprintf(stderr, "result %d, output:\n%s", result, output.c_str());
                _exit(1);
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(NativePluginsTest, PluginFolderIsTheArchitectureFolderWhenThatIsADirectory)
{
    EXPECT_EQ(std::string(GetNativePluginFolder().c_str()), Plugins());
    // A file of that name does not count.
    ASSERT_TRUE(Write("Game_Data/Plugins/x86_64", "not a folder"));
    EXPECT_EQ(std::string(GetNativePluginFolder().c_str()), Plugins());
    ASSERT_EQ(unlink(Architecture().c_str()), 0);
    ASSERT_TRUE(m_Game.MakeDirectory("Game_Data/Plugins/x86_64"));
    EXPECT_EQ(std::string(GetNativePluginFolder().c_str()), Architecture());
}

TEST_F(NativePluginsTest, DependentLibrariesLoadInLaterPassesEachOnce)
{
    // The user sorts first and cannot load before its dependency, which a later name holds.
    ASSERT_TRUE(Copy(MOXEL_TEST_PLUGIN_USER, Architecture() + "/a_user.so"));
    ASSERT_TRUE(Copy(MOXEL_TEST_PLUGIN_DEPENDENCY, Architecture() + "/deep/er/z_dependency.so.1"));
    // Libraries directly in the Plugins folder are not the game's once the architecture folder exists.
    ASSERT_TRUE(Copy(MOXEL_TEST_PLUGIN_DEPENDENCY, Plugins() + "/ignored.so"));
    ExpectPreloadInFreshProcess("Preloaded 'z_dependency.so.1'\nPreloaded 'a_user.so'\n", true);

    // Both are resident afterwards, and the user's call reaches the dependency.
    const std::string user = Architecture() + "/a_user.so";
    EXPECT_EXIT(
        {
            LogCapture capture;
            PreloadNativePlugins();
            void* handle = dlopen(user.c_str(), RTLD_NOW | RTLD_NOLOAD);
            auto value = handle != nullptr ? reinterpret_cast<int (*)()>(dlsym(handle, "MoxelTestPluginUserValue"))
                                           : nullptr;
            _exit(value != nullptr && value() == 42 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(NativePluginsTest, LibrariesThatNeverLoadAreListedInPathOrder)
{
    ASSERT_TRUE(Copy(MOXEL_TEST_PLUGIN_USER, Plugins() + "/needs_dependency.so"));
    ASSERT_TRUE(Write("Game_Data/Plugins/libbroken.so", "not an ELF file"));
    ASSERT_TRUE(Write("Game_Data/Plugins/sub/empty.so.2", ""));
    ExpectPreloadInFreshProcess("Unable to preload the following plugins:\n"
                                "\tlibbroken.so\n\tneeds_dependency.so\n\tempty.so.2\n",
                                false);
}

TEST_F(NativePluginsTest, OnlyLibraryFilesInsideTheFolderAreCandidates)
{
    ScratchFolder outside;
    ASSERT_TRUE(Copy(MOXEL_TEST_PLUGIN_DEPENDENCY, outside / "outside.so"));
    ASSERT_TRUE(Copy(MOXEL_TEST_PLUGIN_DEPENDENCY, Plugins() + "/libs/real.so"));
    // A link inside the folder reaches the same library, which loads once, by its first name.
    ASSERT_EQ(symlink((Plugins() + "/libs/real.so").c_str(), (Plugins() + "/link_inside.so").c_str()), 0);
    ASSERT_EQ(symlink((outside / "outside.so").c_str(), (Plugins() + "/link_outside.so").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (Plugins() + "/linked_folder").c_str()), 0);
    // Names that are no library: side files, another case, another extension, a folder, and files
    // below a folder whose name carries ".so.".
    for (const char* name : {"libfoo.so.meta", "libfoo.so.1.META", "libfoo.SO", "libfoo.bundle",
                             "tools.so.d/readme.txt", "tools.so.d/notes"})
        ASSERT_TRUE(Write(std::string("Game_Data/Plugins/") + name, "x")) << name;
    ASSERT_TRUE(m_Game.MakeDirectory("Game_Data/Plugins/folder.so"));
    ExpectPreloadInFreshProcess("Preloaded 'real.so'\n", true);
}

TEST_F(NativePluginsTest, MissingOrEmptyFolderPrintsNothing)
{
    {
        LogCapture capture;
        EXPECT_FALSE(PreloadNativePlugins());
        EXPECT_EQ(capture.Output(), "");
    }
    ASSERT_EQ(rmdir(Plugins().c_str()), 0);
    LogCapture capture;
    EXPECT_FALSE(PreloadNativePlugins());
    EXPECT_EQ(capture.Output(), "");
}

TEST_F(NativePluginsTest, PluginNamesResolveToLibrariesOfTheFolder)
{
    ScratchFolder outside;
    ASSERT_TRUE(m_Game.MakeDirectory("Game_Data/Plugins/x86_64"));
    ASSERT_TRUE(outside.MakeFile("libout.so", "x"));
    for (const char* name : {"libfoo.so", "sub/libbar.so", "libreal.so"})
        ASSERT_TRUE(Write(std::string("Game_Data/Plugins/x86_64/") + name, "x")) << name;
    ASSERT_TRUE(m_Game.MakeDirectory("Game_Data/Plugins/x86_64/libdir.so"));
    ASSERT_EQ(symlink((outside / "libout.so").c_str(), (Architecture() + "/libout.so").c_str()), 0);
    ASSERT_EQ(symlink((Architecture() + "/libreal.so").c_str(), (Architecture() + "/libin.so").c_str()), 0);
    // A library in the Plugins folder itself, which the existing architecture folder hides.
    ASSERT_TRUE(Write("Game_Data/Plugins/libhidden.so", "x"));

    struct Case
    {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"foo", Architecture() + "/libfoo.so"},
        {"sub/bar", Architecture() + "/sub/libbar.so"},
        {"in", Architecture() + "/libin.so"},
        {"bar", "bar"},         // not in the folder itself
        {"missing", "missing"}, // left to the system loader's search
        {"dir", "dir"},         // a folder is no library
        {"hidden", "hidden"},
        {"libfoo.so", "libfoo.so"}, // "lib" and ".so" are added, never matched
        {"out", "out"},             // a link that leads out of the folder
        {"../x86_64/foo", "../x86_64/foo"},
        {"sub/../foo", "sub/../foo"},
        {"/usr/lib/foo", "/usr/lib/foo"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(FindNativePluginPath(c.name).c_str()), c.expected) << c.name;
    EXPECT_TRUE(FindNativePluginPath(nullptr).empty());
}
} // namespace
