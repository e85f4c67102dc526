#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <string>

#include "Runtime/Core/DynamicLibrary.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The test executable links the maths library, so it is always resident.
const char* const kResidentLibrary = "libm.so.6";

bool IsResident(const char* name)
{
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// A system library that nothing in the test process loads, so that the tests can see the
// registry open and close it for real.
const char* FindNonResidentLibrary()
{
    static const char* const kCandidates[] = {"libexpat.so.1", "libgdbm.so.6", "libuuid.so.1", "libbz2.so.1"};
    for (const char* name : kCandidates)
    {
        if (IsResident(name))
            continue;
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            continue;
        dlclose(handle);
        if (!IsResident(name))
            return name;
    }
    return nullptr;
}

class DynamicLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Library = FindNonResidentLibrary();
        if (m_Library == nullptr)
            GTEST_SKIP() << "no unloadable system library found";
    }

    const char* m_Library = nullptr;
};
} // namespace

TEST_F(DynamicLibraryTest, LoadingTheSameNameTwiceOpensItOnceAndGivesOneHandle)
{
    const core::string name(m_Library);
    DynamicLibraryHandle first = LoadDynamicLibrary(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadDynamicLibrary(name), first);

    // One entry holds one loader reference: a single unload makes the library leave the process.
    UnloadDynamicLibrary(name);
    EXPECT_FALSE(IsResident(m_Library));
}

TEST_F(DynamicLibraryTest, AnotherSpellingOfTheSameFileIsAnEntryOfItsOwn)
{
    const core::string bareName(m_Library);
    DynamicLibraryHandle bare = LoadDynamicLibrary(bareName);
    ASSERT_NE(bare, nullptr);
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(bare, RTLD_DI_LINKMAP, &map), 0);
    const core::string path(map->l_name);
    ASSERT_EQ(path.c_str()[0], '/');

    DynamicLibraryHandle byPath = LoadDynamicLibrary(path);
    EXPECT_EQ(byPath, bare) << "the loader hands out one handle per file";

    UnloadDynamicLibrary(bareName);
    EXPECT_TRUE(IsResident(m_Library)) << "the entry under the path still holds the library";
    UnloadDynamicLibrary(path);
    EXPECT_FALSE(IsResident(m_Library));
}

TEST_F(DynamicLibraryTest, UnloadByHandleClosesAndForgetsAndALaterLoadOpensAnew)
{
    const core::string name(m_Library);
    DynamicLibraryHandle handle = LoadDynamicLibrary(name);
    ASSERT_NE(handle, nullptr);
    UnloadDynamicLibrary(handle);
    EXPECT_FALSE(IsResident(m_Library));

    // Unloading again finds no entry and closes nothing.
    UnloadDynamicLibrary(handle);

    ASSERT_NE(LoadDynamicLibrary(name), nullptr);
    EXPECT_TRUE(IsResident(m_Library));
    UnloadDynamicLibrary(name);
    EXPECT_FALSE(IsResident(m_Library));
}

TEST_F(DynamicLibraryTest, UnloadingWhatTheRegistryDoesNotHoldChangesNothing)
{
    void* foreign = dlopen(m_Library, RTLD_NOW);
    ASSERT_NE(foreign, nullptr);
    UnloadDynamicLibrary(foreign);
    UnloadDynamicLibrary(core::string(m_Library));
    UnloadDynamicLibrary(core::string("libmoxel-never-loaded.so"));
    EXPECT_TRUE(IsResident(m_Library));
    dlclose(foreign);
    EXPECT_FALSE(IsResident(m_Library));
}

TEST_F(DynamicLibraryTest, FindLoadedNeverLoadsButRecordsWhatIsResident)
{
    const core::string name(m_Library);
    EXPECT_EQ(FindLoadedDynamicLibrary(name), nullptr);
    EXPECT_FALSE(IsResident(m_Library));

    void* external = dlopen(m_Library, RTLD_NOW);
    ASSERT_NE(external, nullptr);
    DynamicLibraryHandle found = FindLoadedDynamicLibrary(name);
    EXPECT_EQ(found, external);
    EXPECT_EQ(LoadDynamicLibrary(name), external);

    dlclose(external);
    EXPECT_TRUE(IsResident(m_Library)) << "the registry's entry holds its own reference";
    UnloadDynamicLibrary(name);
    EXPECT_FALSE(IsResident(m_Library));
}

TEST_F(DynamicLibraryTest, SymbolListStopsAtTheFirstMissingSymbol)
{
    void* cosine = nullptr;
    void* missing = &cosine;
    int untouched = 0;
    void* third = &untouched;
    {
        LogCapture capture;
        EXPECT_FALSE(LoadDynamicLibrarySymbols(kResidentLibrary, "cos", &cosine, "moxel_missing_function",
                                               &missing, "sin", &third, nullptr));
        EXPECT_EQ(capture.Entries().size(), 1u);
    }
    EXPECT_EQ(cosine, dlsym(RTLD_DEFAULT, "cos"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(third, &untouched);

    void* sine = nullptr;
    EXPECT_TRUE(LoadDynamicLibrarySymbols(kResidentLibrary, "cos", &cosine, "sin", &sine, nullptr));
    ASSERT_NE(sine, nullptr);
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(sine)(0.0), 0.0);
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(cosine)(0.0), 1.0);

    // An empty list succeeds without opening the library.
    EXPECT_TRUE(LoadDynamicLibrarySymbols(m_Library, nullptr));
    EXPECT_FALSE(IsResident(m_Library));
}

TEST(DynamicLibrary, LibraryThatCannotBeOpenedGivesNullWithoutAReport)
{
    LogCapture capture;
    const core::string missingLibrary("libmoxel-does-not-exist.so");
    EXPECT_EQ(LoadDynamicLibrary(missingLibrary), nullptr);
    EXPECT_EQ(LoadDynamicLibraryAndLookupSymbol(missingLibrary, core::string("cos")), nullptr);

    void* out = &capture;
    int untouched = 0;
    void* second = &untouched;
    EXPECT_FALSE(
        LoadDynamicLibrarySymbols("libmoxel-does-not-exist.so", "cos", &out, "sin", &second, nullptr));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(second, &untouched);
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(DynamicLibrary, MissingSymbolIsReportedWithTheLoadersReason)
{
    DynamicLibraryHandle libm = LoadDynamicLibrary(core::string(kResidentLibrary));
    ASSERT_NE(libm, nullptr);

    LogCapture capture;
    EXPECT_EQ(LookupSymbol(libm, core::string("moxel_missing_function")), nullptr);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string prefix = "Could not load symbol moxel_missing_function : ";
    EXPECT_EQ(entries[0].message.compare(0, prefix.size(), prefix), 0) << entries[0].message;
    EXPECT_NE(entries[0].message.find("undefined symbol: moxel_missing_function"), std::string::npos)
        << entries[0].message;
    EXPECT_EQ(entries[0].message.back(), '\n');
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(entries[0].file, "");
    EXPECT_EQ(entries[0].line, 193);
}

TEST(DynamicLibrary, FoundSymbolsResolveToTheLibrarysFunctionsWithoutAReport)
{
    LogCapture capture;
    void* address = LoadDynamicLibraryAndLookupSymbol(core::string(kResidentLibrary), core::string("sqrt"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(address)(16.0), 4.0);
    EXPECT_EQ(LookupSymbol(LoadDynamicLibrary(core::string(kResidentLibrary)), core::string("sqrt")),
              address);
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(DynamicLibrary, FileNameAppendsTheSuffixUnderTheNamesLabel)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"", ".so"}, {"libfoo", "libfoo.so"}, {"libfoo.so", "libfoo.so.so"}, {"a/b", "a/b.so"}};
    for (const Case& c : cases)
    {
        const core::string name(c.name, kMemManager);
        const core::string fileName = GetDynamicLibraryFileName(name);
        EXPECT_EQ(fileName, c.expected) << c.name;
        EXPECT_EQ(fileName.GetMemoryLabel(), kMemManager) << c.name;
    }
}
