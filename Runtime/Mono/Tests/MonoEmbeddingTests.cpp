// The embedding layer's own behaviour, checked against the stock runtime underneath it.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
// A copy of the embedding library under a path of its own, so that opening it runs its library
// constructor again.
class EmbeddingLibraryCopy
{
public:
    EmbeddingLibraryCopy()
    {
        char folder[] = "/tmp/MonoEmbeddingCopyXXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_Folder = folder;
        m_Path = m_Folder + "/libmonobdwgc-2.0.so";
        std::ifstream source(MOXEL_TEST_MONO_LIBRARY, std::ios::binary);
        std::ofstream copy(m_Path, std::ios::binary);
        copy << source.rdbuf();
    }
    ~EmbeddingLibraryCopy()
    {
        if (m_Handle != nullptr)
            dlclose(m_Handle);
        if (!m_Path.empty())
            std::remove(m_Path.c_str());
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
    }
    bool Open()
    {
        m_Handle = m_Path.empty() ? nullptr : dlopen(m_Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return m_Handle != nullptr;
    }

private:
    std::string m_Folder;
    std::string m_Path;
    void* m_Handle = nullptr;
};

TEST(MonoEmbedding, OpeningTheLibrarySelectsPreemptiveSuspendUnlessSet)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    const struct
    {
        const char* before; // null: unset
        const char* after;
    } cases[] = {
        {nullptr, "preemptive"},
        {"hybrid", "hybrid"},
        {"coop", "coop"},
    };
    for (const auto& c : cases)
    {
        ScopedEnvironmentVariable variable("MONO_THREADS_SUSPEND", c.before);
        EmbeddingLibraryCopy library;
        ASSERT_TRUE(library.Open()) << dlerror();
        const char* value = std::getenv("MONO_THREADS_SUSPEND");
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, c.after);
    }
}

// The parsed record is the runtime's own: the runtime finds loaded assemblies by it and writes
// it back as text.
TEST(MonoEmbedding, AssemblyNameParseGivesTheRuntimeItsRecord)
{
    const ScriptingTestRuntime& runtime = GetScriptingTestRuntime();
    ASSERT_TRUE(runtime.started);
    const struct
    {
        const char* text;
        MonoAssembly* loaded;
        const char* stringified;
    } cases[] = {
        {"mscorlib", mono_image_get_assembly(mono_get_corlib()), nullptr},
        {"MoxelEngine", mono_image_get_assembly(runtime.engineImage), nullptr},
        {"ScriptingTests, Culture=neutral", mono_image_get_assembly(runtime.testsImage), nullptr},
        {"NotLoaded, Version=1.2.3.4, Culture=neutral, PublicKeyToken=0123456789abcdef", nullptr,
         "NotLoaded, Version=1.2.3.4, Culture=neutral, PublicKeyToken=0123456789abcdef"},
    };
    for (const auto& c : cases)
    {
        MonoAssemblyNameStorage storage;
        ASSERT_TRUE(mono_assembly_name_parse(c.text, AssemblyNameIn(storage))) << c.text;
        EXPECT_EQ(mono_assembly_loaded(AssemblyNameIn(storage)), c.loaded) << c.text;
        if (c.stringified != nullptr)
        {
            char* text = mono_stringify_assembly_name(AssemblyNameIn(storage));
            EXPECT_STREQ(text, c.stringified);
            mono_moxel_g_free(text);
        }
    }
}

TEST(MonoEmbedding, AssemblyNameParseRefusesWhatTheRuntimeCannotParse)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    MonoAssemblyNameStorage storage;
    for (const char* text : {"", "Broken, Version=x.y", "Broken, PublicKeyToken=123"})
        EXPECT_FALSE(mono_assembly_name_parse(text, AssemblyNameIn(storage))) << text;
    EXPECT_FALSE(mono_assembly_name_parse(nullptr, AssemblyNameIn(storage)));
    EXPECT_FALSE(mono_assembly_name_parse("mscorlib", nullptr));
}
} // namespace
