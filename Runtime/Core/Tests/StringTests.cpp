#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "Runtime/Core/Containers/String.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
const char kLongText[] = "0123456789abcdefghijklmnopqrstuvwxyz"; // 36 characters

void ExpectText(const core::string& s, const char* expected)
{
    EXPECT_EQ(s.size(), std::strlen(expected));
    EXPECT_STREQ(s.c_str(), expected);
    EXPECT_EQ(s.c_str()[s.size()], '\0');
}

TEST(EngineString, ConstructionChoosesInlineOrHeapStorage)
{
    RecordingAllocator recorder;
    struct Case
    {
        size_t length;
        bool inlineStorage;
        size_t capacity;
    };
    const Case cases[] = {{0, true, 15}, {1, true, 15}, {15, true, 15}, {16, false, 16}, {36, false, 36}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const int callsBefore = recorder.GetAllocateCalls();
        {
            const std::string text(kLongText, c.length);
            core::string s(text.c_str(), recorder.GetLabel());
            EXPECT_EQ(s.IsInline(), c.inlineStorage);
            EXPECT_EQ(s.capacity(), c.capacity);
            EXPECT_EQ(s.get_memory_label(), recorder.GetLabel());
            ExpectText(s, text.c_str());
            if (c.inlineStorage)
            {
                EXPECT_EQ(recorder.GetAllocateCalls(), callsBefore);
            }
            else
            {
                EXPECT_EQ(recorder.GetAllocateCalls(), callsBefore + 1);
                EXPECT_EQ(recorder.GetLastRequestSize(), c.length + 1);
                EXPECT_EQ(recorder.GetLiveCount(), 1);
            }
        }
        EXPECT_EQ(recorder.GetLiveCount(), 0);
    }
}

TEST(EngineString, DefaultLabelIsStringAndNullIsEmpty)
{
    const core::string empty("");
    EXPECT_EQ(empty.get_memory_label(), kMemString);
    EXPECT_TRUE(empty.IsInline());
    EXPECT_TRUE(empty.empty());
    const core::string fromNull(static_cast<const char*>(nullptr));
    ExpectText(fromNull, "");
}

TEST(EngineString, ShorterAssignReusesTheHeapBuffer)
{
    RecordingAllocator recorder;
    core::string s(std::string(40, 'x').c_str(), recorder.GetLabel());
    ASSERT_EQ(s.capacity(), 40u);
    const char* buffer = s.c_str();
    s.Assign("0123456789", 10);
    ExpectText(s, "0123456789");
    EXPECT_EQ(s.capacity(), 40u);
    EXPECT_EQ(s.c_str(), buffer);
    s.Assign("", 0);
    EXPECT_EQ(s.capacity(), 40u);
    EXPECT_EQ(recorder.GetAllocateCalls(), 1);
}

TEST(EngineString, LongerAssignReplacesTheBufferUnderTheSameLabel)
{
    RecordingAllocator recorder;
    core::string s("short", recorder.GetLabel());
    s.Assign(kLongText, 20);
    EXPECT_EQ(s.capacity(), 20u);
    s.Assign(kLongText, 36);
    ExpectText(s, kLongText);
    EXPECT_EQ(s.capacity(), 36u);
    EXPECT_EQ(recorder.GetLiveCount(), 1);
    EXPECT_EQ(recorder.GetFreeCalls(), 1);
    // Back to a short text: the larger buffer is kept.
    s.Assign("ab", 2);
    EXPECT_EQ(s.capacity(), 36u);
}

TEST(EngineString, AssignFromOwnTextMovesWithoutAllocating)
{
    RecordingAllocator recorder;
    struct Case
    {
        size_t offset;
        size_t length;
        const char* expected;
    };
    // Lengths past the end are cut to what remains after the offset.
    const Case cases[] = {
        {4, 100, "456789abcdefghijklmnopqrstuvwxyz"},
        {4, 3, "456"},
        {0, 5, "01234"},
        {36, 10, ""},
        {30, 1000, "uvwxyz"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        core::string s(kLongText, recorder.GetLabel());
        const int calls = recorder.GetAllocateCalls();
        const char* buffer = s.c_str();
        s.Assign(s.c_str() + c.offset, c.length);
        ExpectText(s, c.expected);
        EXPECT_EQ(s.c_str(), buffer);
        EXPECT_EQ(recorder.GetAllocateCalls(), calls);
    }
    core::string shortText("hello world");
    shortText.Assign(shortText.c_str() + 6, 50);
    ExpectText(shortText, "world");
    EXPECT_TRUE(shortText.IsInline());
}

TEST(EngineString, ReferencedTextIsSharedAndNeverWritten)
{
    RecordingAllocator recorder;
    char outside[] = "outside text that nobody may change";
    const std::string original(outside);
    {
        core::string s(recorder.GetLabel());
        s.AssignExternal(outside, std::strlen(outside));
        EXPECT_TRUE(s.IsExternal());
        EXPECT_EQ(s.c_str(), outside);
        EXPECT_EQ(s.capacity(), 0u);

        core::string copy(recorder.GetLabel());
        copy = s;
        EXPECT_EQ(copy.c_str(), outside);
        const core::string constructed(s);
        EXPECT_EQ(constructed.c_str(), outside);
    }
    EXPECT_EQ(recorder.GetAllocateCalls(), 0);
    EXPECT_EQ(original, outside);
}

TEST(EngineString, WritingReferencedTextFirstTakesACopy)
{
    RecordingAllocator recorder;
    char outside[] = "outside text that nobody may change";
    const std::string original(outside);
    const size_t length = std::strlen(outside);

    // Each operation writes; the string must end up owning its text and the outside text intact.
    struct Case
    {
        const char* name;
        void (*apply)(core::string&);
        const char* expected;
    };
    const Case cases[] = {
        {"Assign", [](core::string& s) { s.Assign("new", 3); }, "new"},
        {"AssignOwnSubstring", [](core::string& s) { s.Assign(s.c_str() + 8, 4); }, "text"},
        {"Append", [](core::string& s) { s.append("!"); }, "outside text that nobody may change!"},
        {"Index", [](core::string& s) { s[0] = 'O'; }, "Outside text that nobody may change"},
        {"Erase", [](core::string& s) { s.erase(7); }, "outside"},
        {"Resize", [](core::string& s) { s.resize(4); }, "outs"},
        {"Clear", [](core::string& s) { s.clear(); }, ""},
        {"Reserve", [](core::string& s) { s.Reserve(s.size()); }, "outside text that nobody may change"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        core::string s(recorder.GetLabel());
        s.AssignExternal(outside, length);
        c.apply(s);
        EXPECT_FALSE(s.IsExternal());
        ExpectText(s, c.expected);
        EXPECT_EQ(original, outside);
    }
}

TEST(EngineString, ReserveFollowsTheStorageTable)
{
    RecordingAllocator recorder;
    const MemLabelIdentifier label = recorder.GetLabel();
    char outside[] = "abcdefgh";

    {
        core::string s("abcdefgh", label);
        s.Reserve(10);
        EXPECT_TRUE(s.IsInline());
        s.Reserve(30);
        EXPECT_FALSE(s.IsInline());
        EXPECT_EQ(s.capacity(), 30u);
        EXPECT_EQ(recorder.GetLastRequestSize(), 31u);
        ExpectText(s, "abcdefgh");

        // Owned heap to a larger heap goes through reallocation.
        s.Reserve(50);
        EXPECT_EQ(s.capacity(), 50u);
        EXPECT_EQ(recorder.GetReallocateCalls(), 1);
        ExpectText(s, "abcdefgh");

        // Owned heap with a small request moves back inline and frees the buffer.
        s.Reserve(10);
        EXPECT_TRUE(s.IsInline());
        EXPECT_EQ(recorder.GetLiveCount(), 0);
        ExpectText(s, "abcdefgh");
    }
    {
        core::string s(label);
        s.AssignExternal(outside, 8);
        s.Reserve(8);
        EXPECT_TRUE(s.IsInline());
        ExpectText(s, "abcdefgh");
        EXPECT_EQ(recorder.GetLiveCount(), 0);
    }
    {
        core::string s(label);
        s.AssignExternal(outside, 8);
        s.Reserve(20);
        EXPECT_FALSE(s.IsExternal());
        EXPECT_EQ(s.capacity(), 20u);
        ExpectText(s, "abcdefgh");
        EXPECT_STREQ(outside, "abcdefgh");
    }
    {
        // A request below the size keeps the whole text.
        core::string s(kLongText, label);
        s.Reserve(3);
        ExpectText(s, kLongText);
    }
}

TEST(EngineString, CopiesAndMovesFollowTheLabelRules)
{
    RecordingAllocator recorder;
    const MemLabelIdentifier label = recorder.GetLabel();
    const core::string source(kLongText, label);

    const core::string constructed(source);
    EXPECT_EQ(constructed.get_memory_label(), label);
    ExpectText(constructed, kLongText);
    EXPECT_NE(constructed.c_str(), source.c_str());

    core::string assigned;
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemString);
    ExpectText(assigned, kLongText);

    assigned = assigned;
    ExpectText(assigned, kLongText);

    // A move under the same label hands the buffer over.
    core::string donor(kLongText, label);
    const char* buffer = donor.c_str();
    core::string taker(label);
    taker = std::move(donor);
    EXPECT_EQ(taker.c_str(), buffer);
    ExpectText(donor, "");

    // Under another label the target copies and keeps its label.
    core::string other;
    other = std::move(taker);
    EXPECT_EQ(other.get_memory_label(), kMemString);
    ExpectText(other, kLongText);
    EXPECT_EQ(recorder.GetLiveCount(), 3); // source, constructed, taker
}

TEST(EngineString, AllocationFailureLeavesTheStringUnchanged)
{
    RecordingAllocator recorder;
    core::string s("short", recorder.GetLabel());
    recorder.SetRefuseRequests(true);
    s.Assign(kLongText, 36);
    ExpectText(s, "short");
    s.append(kLongText);
    ExpectText(s, "short");
    s.Reserve(100);
    EXPECT_TRUE(s.IsInline());
    recorder.SetRefuseRequests(false);
}

TEST(EngineString, AppendingOwnTextSurvivesGrowth)
{
    core::string s("abcdefghij"); // inline; doubling moves it to the heap
    s.append(s);
    ExpectText(s, "abcdefghijabcdefghij");
    s.append(s.c_str() + 5, 10);
    ExpectText(s, "abcdefghijabcdefghijfghijabcde");
    s.insert(0, s.c_str() + 20, 10);
    ExpectText(s, "fghijabcdeabcdefghijabcdefghijfghijabcde");
    s.replace(0, 5, s.c_str() + 35, 5);
    ExpectText(s, "abcdeabcdeabcdefghijabcdefghijfghijabcde");
}

TEST(EngineString, GrowthKeepsTheLabel)
{
    RecordingAllocator recorder;
    core::string s(recorder.GetLabel());
    for (int i = 0; i < 100; ++i)
        s += 'x';
    EXPECT_EQ(s.size(), 100u);
    EXPECT_EQ(recorder.GetLiveCount(), 1);
    EXPECT_GE(s.capacity(), 100u);
    const core::string tail = s.substr(90);
    EXPECT_EQ(tail.get_memory_label(), recorder.GetLabel());
    const core::string joined = s + "y";
    EXPECT_EQ(joined.get_memory_label(), recorder.GetLabel());
    EXPECT_EQ(joined.size(), 101u);
}

TEST(EngineString, SearchAndComparison)
{
    const core::string s("path/to/file.txt.bak");
    struct Find
    {
        size_t found;
        size_t expected;
    };
    const Find finds[] = {
        {s.find("/"), 4},
        {s.find('/', 5), 7},
        {s.find("txt"), 13},
        {s.find("zzz"), core::string::npos},
        {s.find("", 3), 3},
        {s.find("a", 100), core::string::npos},
        {s.rfind('.'), 16},
        {s.rfind("/", 6), 4},
        {s.rfind("path"), 0},
        {s.find_first_of("./"), 4},
        {s.find_last_of("/"), 7},
        {s.find_first_not_of("aph"), 2},
        {s.find_last_not_of("kab"), 16},
    };
    for (size_t i = 0; i < sizeof(finds) / sizeof(finds[0]); ++i)
        EXPECT_EQ(finds[i].found, finds[i].expected) << "case " << i;

    ExpectText(s.substr(8, 4), "file");
    ExpectText(s.substr(17), "bak");
    ExpectText(s.substr(100), "");

    EXPECT_TRUE(core::string("abc") == "abc");
    EXPECT_TRUE(core::string("abc") != core::string("abcd"));
    EXPECT_TRUE(core::string("abc") < core::string("abcd"));
    EXPECT_TRUE(core::string("abd") > "abc");
    // Characters compare as unsigned bytes.
    EXPECT_TRUE(core::string("a") < core::string("\xe9"));
    EXPECT_GT(core::string("b").compare("a"), 0);
    EXPECT_LT(core::string("a").compare("b"), 0);
    // Embedded NULs take part in equality.
    EXPECT_FALSE(core::string("a\0b", 3) == core::string("a\0c", 3));
}

// The standard string is the reference: a random sequence of edits must leave both equal.
TEST(EngineString, RandomEditsMatchTheStandardString)
{
    std::mt19937 random(12345);
    auto pick = [&](size_t limit) { return static_cast<size_t>(random() % (limit + 1)); };
    core::string engine;
    std::string reference;
    for (int step = 0; step < 3000; ++step)
    {
        const size_t pos = pick(reference.size());
        const size_t count = pick(20);
        const std::string text(kLongText + pick(20), pick(16));
        switch (random() % 8)
        {
        case 0:
            engine.append(text.c_str(), text.size());
            reference.append(text);
            break;
        case 1:
            engine.insert(pos, text.c_str(), text.size());
            reference.insert(pos, text);
            break;
        case 2:
            engine.erase(pos, count);
            reference.erase(pos, count);
            break;
        case 3:
            engine.replace(pos, count, text.c_str(), text.size());
            reference.replace(pos, count, text);
            break;
        case 4:
            engine.resize(count * 3, 'r');
            reference.resize(count * 3, 'r');
            break;
        case 5:
            engine.Assign(engine.c_str() + pos, count);
            reference = reference.substr(pos, count);
            break;
        case 6:
            engine.append(engine.c_str() + pos, reference.size() - pos);
            reference.append(reference, pos, std::string::npos);
            break;
        default:
            if (reference.size() > 200)
            {
                engine.clear();
                reference.clear();
            }
            break;
        }
        ASSERT_EQ(std::string(engine.c_str(), engine.size()), reference) << "step " << step;
        ASSERT_EQ(engine.c_str()[engine.size()], '\0');
        if (!text.empty())
        {
            ASSERT_EQ(engine.find(text.c_str()), reference.find(text)) << "step " << step;
        }
    }
}

} // namespace
