#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class UnsafeUtilityBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

std::string Call(const char* method, std::initializer_list<void*> arguments)
{
    return CallTestsMethod("UnsafeUtilityProbe", method, arguments);
}

std::string RoundTrip(int size, int alignment, int allocator)
{
    return Call("RoundTrip", {&size, &alignment, &allocator});
}

std::string Malloc(int size, int alignment, int allocator)
{
    return Call("Malloc", {&size, &alignment, &allocator});
}

TEST_F(UnsafeUtilityBindings, BlocksOfTheThreeAllocatorsHoldAndCopyTheirBytes)
{
    const struct
    {
        int size;
        int alignment;
        int allocator;
    } cases[] = {
        {1, 1, 2}, {100, 16, 2}, {4096, 64, 3}, {3, 4, 4}, {1000, 256, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip(c.size, c.alignment, c.allocator), "copied")
            << c.size << " " << c.alignment << " " << c.allocator;
}

TEST_F(UnsafeUtilityBindings, OtherAllocatorValuesAllocateAndFreeNothing)
{
    for (int allocator : {0, 1, 5, -3})
        EXPECT_EQ(Malloc(64, 16, allocator), "null") << allocator;
    long long address = 0x1000;
    int none = 1;
    EXPECT_EQ(Call("FreeWithAllocator", {&address, &none}), "returned");
}

// Sizes and alignments are taken as they are given, so a negative one would become enormous.
TEST_F(UnsafeUtilityBindings, NegativeSizesAndBadAlignmentsAreRefused)
{
    EXPECT_EQ(Malloc(-1, 16, 4), "System.ArgumentException|Cannot allocate a negative size (-1 bytes)|");
    EXPECT_EQ(Malloc(8, -16, 4),
              "System.ArgumentException|The alignment must be a positive power of two, not -16|");
    EXPECT_EQ(Malloc(8, 0, 4),
              "System.ArgumentException|The alignment must be a positive power of two, not 0|");
    EXPECT_EQ(Malloc(8, 48, 4),
              "System.ArgumentException|The alignment must be a positive power of two, not 48|");
    int negative = -8;
    EXPECT_EQ(Call("CopyNegative", {&negative}),
              "System.ArgumentException|Cannot copy a negative size (-8 bytes)|");
    int zero = 0;
    EXPECT_EQ(Call("CopyNegative", {&zero}), "returned 4");
}

TEST_F(UnsafeUtilityBindings, StructSizesWithoutTheObjectHeader)
{
    EXPECT_EQ(Call("SizeOfTwoFloats", {}), "8");
    EXPECT_EQ(Call("SizeOfLong", {}), "8");
    const std::string caught = Call("SizeOfNull", {});
    EXPECT_EQ(caught.rfind("System.ArgumentNullException|", 0), 0u) << caught;
    EXPECT_EQ(caught.substr(caught.rfind('|')), "|type");
}

TEST_F(UnsafeUtilityBindings, ScriptErrorsAreLoggedWithTheirFileAndLine)
{
    LogCapture capture;
    MonoString* message = mono_string_new_wrapper("container leaked");
    MonoString* file = mono_string_new_wrapper("Assets/Containers.cs");
    int line = 42;
    EXPECT_EQ(Call("LogError", {message, file, &line}), "returned");
    EXPECT_EQ(Call("LogError", {nullptr, nullptr, &line}), "returned");
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "container leaked");
    EXPECT_EQ(entries[0].file, "Assets/Containers.cs");
    EXPECT_EQ(entries[0].line, 42);
    EXPECT_EQ(entries[0].mode, 0x40001);
    EXPECT_EQ(entries[0].instanceID, 0);
    EXPECT_FALSE(entries[0].hasStackTrace && !entries[0].stackTrace.empty());
    EXPECT_EQ(entries[1].message, "");
    EXPECT_EQ(entries[1].file, "");
}

TEST_F(UnsafeUtilityBindings, PropertyNameIdsAreTheCrcOfTheName)
{
    MonoMethod* method =
        mono_class_get_method_from_name(FindTestsClass("UnsafeUtilityProbe"), "PropertyNameId", 1);
    ASSERT_NE(method, nullptr);
    auto idOf = [&](MonoString* name)
    {
        void* arguments[] = {name};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        return exception == nullptr ? *static_cast<std::int32_t*>(mono_object_unbox(result)) : -1;
    };
    // zlib's crc32 of the UTF-8 bytes.
    EXPECT_EQ(static_cast<std::uint32_t>(idOf(mono_string_new_wrapper("_MainTex"))), 0x6D6A83C9u);
    EXPECT_EQ(static_cast<std::uint32_t>(idOf(mono_string_new_wrapper("h\xC3\xA9llo"))), 0x9E3B8236u);
    EXPECT_EQ(idOf(nullptr), 0);
}
} // namespace
