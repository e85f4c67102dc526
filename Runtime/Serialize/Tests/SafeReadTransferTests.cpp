#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/AnimationCurveTransfer.h"
#include "Runtime/Math/GradientTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"
#include "Runtime/Serialize/TransferConverters.h"

namespace
{
// The stored layout: b, a string, then a.
struct StoredPair
{
    static const char* GetTypeString() { return "Pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(b, "b");
        transfer.Transfer(text, "text");
        transfer.Transfer(a, "a");
    }
    std::int32_t b = 7;
    core::string text = core::string("xyz");
    float a = 2.5f;
};

// The current layout reads a, then b, then a field the data does not have.
struct CurrentPair
{
    static const char* GetTypeString() { return "Pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(added, "added");
    }
    float a = -1.0f;
    std::int32_t b = -1;
    std::int32_t added = 99;
};

class SafeReadTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTypeConverterTable();
        RegisterTypeConverters();
        InitializeRenamedFieldMap();
    }
    void TearDown() override
    {
        CleanupRenamedFieldMap();
        CleanupTypeConverterTable();
    }
};

TEST_F(SafeReadTransferTest, FieldsStoredInAnotherOrderAreFoundByNameAndMissingOnesKeepTheirValues)
{
    for (bool bigEndian : {false, true})
    {
        StoredPair stored;
        StoredForm form;
        MakeStoredForm(stored, form, bigEndian);
        for (std::uint64_t blockSize : {4u, 16u, 4096u})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + ", blocks of " +
                         std::to_string(blockSize));
            CurrentPair current;
            const SafeReadOutcome outcome =
                SafeReadFromStoredForm(current, form.tree, form.bytes,
                                       bigEndian ? kTransferSwapEndianess : kNoTransferFlags, blockSize);
            EXPECT_TRUE(outcome.begun);
            EXPECT_FALSE(outcome.failed);
            EXPECT_FALSE(outcome.outOfBounds);
            EXPECT_EQ(current.a, 2.5f);
            EXPECT_EQ(current.b, 7);
            EXPECT_EQ(current.added, 99);
        }
    }
}

// Fields whose BeginField results the next test checks.
struct TwoFloats
{
    static const char* GetTypeString() { return "TwoFloats"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    float x = 1.0f;
    float y = 2.0f;
};

struct Flagged
{
    static const char* GetTypeString() { return "Flagged"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(on, "on");
        transfer.Align();
        transfer.Transfer(count, "count");
    }
    bool on = true;
    std::int32_t count = 3;
};

bool PoisonConverter(void*, SafeReadTransfer&)
{
    return false;
}

struct ResultFixture
{
    static const char* GetTypeString() { return "ResultFixture"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pair, "pair");
        transfer.Transfer(flagged, "flagged");
        transfer.Transfer(text, "text");
        transfer.Transfer(number, "number");
    }
    TwoFloats pair;
    Flagged flagged;
    core::string text = core::string("ab");
    std::int32_t number = 7;
};

TEST_F(SafeReadTransferTest, BeginFieldTellsHowToReadEachStoredField)
{
    ResultFixture stored;
    StoredForm form;
    MakeStoredForm(stored, form);
    TestCacheSource source(form.bytes, 16);
    SafeReadTransfer reader;
    ASSERT_TRUE(reader.BeginObject(form.tree.Root(), 0, form.bytes.size(), kNoTransferFlags, kMemTempAlloc));
    reader.Bind(source.Cacher());
    ASSERT_EQ(reader.BeginField("Base", "ResultFixture", nullptr, true), SafeReadTransfer::kFieldVariable);

    struct Case
    {
        const char* name;
        const char* type;
        bool allowTypeMismatch;
        int expected;
        ConversionFunction* converter;
    };
    const Case cases[] = {
        {"pair", "TwoFloats", false, SafeReadTransfer::kFieldFixed, nullptr},
        {"flagged", "Flagged", false, SafeReadTransfer::kFieldVariable, nullptr},
        {"text", "string", false, SafeReadTransfer::kFieldVariable, nullptr},
        {"number", "float", false, SafeReadTransfer::kFieldTypeDiffers, FindTypeConverter("int", "float")},
        {"number", "float", true, SafeReadTransfer::kFieldFixed, nullptr},
        {"number", "SInt64", false, SafeReadTransfer::kFieldTypeDiffers, FindTypeConverter("int", "SInt64")},
        {"number", "Vector3f", false, SafeReadTransfer::kFieldTypeDiffers, nullptr},
        {"missing", "int", false, SafeReadTransfer::kFieldAbsent, nullptr},
    };
    ASSERT_NE(FindTypeConverter("int", "float"), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " as " + c.type);
        // A value the call must overwrite, whatever it finds.
        ConversionFunction* converter = &PoisonConverter;
        const int result = reader.BeginField(c.name, c.type, &converter, c.allowTypeMismatch);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(converter, c.converter);
        if (result == SafeReadTransfer::kFieldFixed && std::strcmp(c.type, "float") == 0)
        {
            // Allowed mismatches read the stored bytes as they are.
            float raw = 0.0f;
            reader.TransferBasicData(raw);
            std::int32_t bits = 0;
            std::memcpy(&bits, &raw, sizeof(bits));
            EXPECT_EQ(bits, 7);
        }
        if (result == SafeReadTransfer::kFieldTypeDiffers && converter != nullptr &&
            std::strcmp(c.type, "float") == 0)
        {
            float converted = 0.0f;
            EXPECT_TRUE(converter(&converted, reader));
            EXPECT_EQ(converted, 7.0f);
        }
        if (result != SafeReadTransfer::kFieldAbsent)
            reader.EndField();
        EXPECT_EQ(reader.DidReadLastField(), result != SafeReadTransfer::kFieldAbsent);
    }
    reader.EndField();
    reader.EndRead();
}

struct StoredNumber
{
    static const char* GetTypeString() { return "Number"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(list, "list");
    }
    std::int32_t value = -12;
    std::int64_t wide = 5;
    dynamic_array<std::int32_t> list{3, -4, 5};
};

struct CurrentNumber
{
    static const char* GetTypeString() { return "Number"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(list, "list");
    }
    float value = 0.5f;
    std::int32_t wide = 41;
    dynamic_array<float> list;
};

TEST_F(SafeReadTransferTest, AnIntStoredAndReadAsFloatGoesThroughItsConverter)
{
    StoredNumber stored;
    StoredForm form;
    MakeStoredForm(stored, form);

    CurrentNumber converted;
    SafeReadFromStoredForm(converted, form.tree, form.bytes);
    EXPECT_EQ(converted.value, -12.0f);
    // A stored SInt64 has no converter to int: the field keeps its value.
    EXPECT_EQ(converted.wide, 41);
    // Elements of another type are converted one by one.
    EXPECT_EQ(std::vector<float>(converted.list.begin(), converted.list.end()),
              (std::vector<float>{3.0f, -4.0f, 5.0f}));

    ClearTypeConverters();
    CurrentNumber unconverted;
    SafeReadFromStoredForm(unconverted, form.tree, form.bytes);
    EXPECT_EQ(unconverted.value, 0.5f);
}

template <const char* kTypeName, bool kCurrent>
struct RenameHost
{
    static const char* GetTypeString() { return kTypeName; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(value, kCurrent ? "m_New" : "m_Old");
    }
    std::int32_t first = 1;
    std::int32_t value = kCurrent ? -1 : 5;
};
constexpr char kRenamedType[] = "RenameHost";
constexpr char kOtherType[] = "OtherHost";

TEST_F(SafeReadTransferTest, ARenameAppliesOnlyUnderItsTypeName)
{
    RegisterRenamedField("RenameHost", "m_Old", "m_New");

    RenameHost<kRenamedType, false> storedRenamed;
    StoredForm renamedForm;
    MakeStoredForm(storedRenamed, renamedForm);
    RenameHost<kRenamedType, true> currentRenamed;
    SafeReadFromStoredForm(currentRenamed, renamedForm.tree, renamedForm.bytes);
    EXPECT_EQ(currentRenamed.value, 5);

    RenameHost<kOtherType, false> storedOther;
    StoredForm otherForm;
    MakeStoredForm(storedOther, otherForm);
    RenameHost<kOtherType, true> currentOther;
    SafeReadFromStoredForm(currentOther, otherForm.tree, otherForm.bytes);
    EXPECT_EQ(currentOther.value, -1);

    // The object's own rename map is consulted as well.
    RenamedFieldMap ownRenames;
    ownRenames[RenamedFieldKey("OtherHost", "m_New")].insert("m_Old");
    TestCacheSource source(otherForm.bytes, 16);
    SafeReadTransfer reader;
    ASSERT_TRUE(reader.BeginObject(otherForm.tree.Root(), 0, otherForm.bytes.size(), kNoTransferFlags,
                                   kMemTempAlloc));
    reader.Bind(source.Cacher());
    reader.SetTransferRenameMap(&ownRenames);
    RenameHost<kOtherType, true> currentOwn;
    ASSERT_EQ(reader.BeginField("Base", "OtherHost", nullptr, true), SafeReadTransfer::kFieldVariable);
    currentOwn.Transfer(reader);
    reader.EndField();
    reader.EndRead();
    EXPECT_EQ(currentOwn.value, 5);
}

struct Lists
{
    static const char* GetTypeString() { return "Lists"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(skipped, "skipped");
        transfer.Transfer(names, "names");
        transfer.Transfer(nested, "nested");
        transfer.Transfer(tail, "tail");
    }
    dynamic_array<std::int32_t> skipped;
    dynamic_array<core::string> names;
    dynamic_array<dynamic_array<std::int16_t>> nested;
    std::int32_t tail = 0;
};

struct ListsReadBack
{
    static const char* GetTypeString() { return "Lists"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tail, "tail");
        transfer.Transfer(names, "names");
        transfer.Transfer(nested, "nested");
    }
    dynamic_array<core::string> names;
    dynamic_array<dynamic_array<std::int16_t>> nested;
    std::int32_t tail = 0;
};

TEST_F(SafeReadTransferTest, ArraysOfVariableElementsAndSkippedArraysInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Lists stored;
        stored.skipped = {1, 2, 3};
        stored.names.push_back(core::string("a"));
        stored.names.push_back(core::string("bb"));
        stored.names.push_back(core::string("ccccc"));
        stored.nested.resize(2);
        stored.nested[0] = {10, 11};
        stored.nested[1] = {12, 13, 14};
        stored.tail = 0x01020304;
        StoredForm form;
        MakeStoredForm(stored, form, bigEndian);
        if (bigEndian)
        {
            // The first stored count is 3, big-endian.
            ASSERT_GE(form.bytes.size(), 4u);
            EXPECT_EQ(TestBytes(form.bytes.begin(), form.bytes.begin() + 4), (TestBytes{0, 0, 0, 3}));
        }

        ListsReadBack current;
        const SafeReadOutcome outcome = SafeReadFromStoredForm(
            current, form.tree, form.bytes, bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(current.tail, 0x01020304);
        ASSERT_EQ(current.names.size(), 3u);
        EXPECT_STREQ(current.names[0].c_str(), "a");
        EXPECT_STREQ(current.names[1].c_str(), "bb");
        EXPECT_STREQ(current.names[2].c_str(), "ccccc");
        ASSERT_EQ(current.nested.size(), 2u);
        EXPECT_EQ(std::vector<std::int16_t>(current.nested[0].begin(), current.nested[0].end()),
                  (std::vector<std::int16_t>{10, 11}));
        EXPECT_EQ(std::vector<std::int16_t>(current.nested[1].begin(), current.nested[1].end()),
                  (std::vector<std::int16_t>{12, 13, 14}));
    }
}

template <int kVersion>
struct Versioned
{
    static const char* GetTypeString() { return "Versioned"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            isCurrent = transfer.IsCurrentVersion();
            isTwo = transfer.IsVersion(2);
            atMostTwo = transfer.IsVersionAtMost(2);
            atMostOne = transfer.IsVersionAtMost(1);
        }
        transfer.Transfer(value, "value");
    }
    std::int32_t value = 0;
    bool isCurrent = false;
    bool isTwo = false;
    bool atMostTwo = false;
    bool atMostOne = true;
};

TEST_F(SafeReadTransferTest, VersionQuestionsAreAnsweredFromTheStoredNode)
{
    Versioned<2> stored;
    stored.value = 4;
    StoredForm form;
    MakeStoredForm(stored, form);
    ASSERT_EQ(form.tree.GetNode(0).m_Version, 2);

    Versioned<3> newer;
    SafeReadFromStoredForm(newer, form.tree, form.bytes);
    EXPECT_FALSE(newer.isCurrent);
    EXPECT_TRUE(newer.isTwo);
    EXPECT_TRUE(newer.atMostTwo);
    EXPECT_FALSE(newer.atMostOne);
    EXPECT_EQ(newer.value, 4);

    Versioned<2> same;
    SafeReadFromStoredForm(same, form.tree, form.bytes);
    EXPECT_TRUE(same.isCurrent);
}

template <bool kWithBlock>
struct RawHolder
{
    static const char* GetTypeString() { return "RawHolder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (kWithBlock)
        {
            std::int32_t size = static_cast<std::int32_t>(bytes.size());
            transfer.TransferTypelessDataHeader(&size, "m_Bytes", kNoMetaFlags);
            if constexpr (TransferFunction::IsReading())
            {
                readSize = size;
                bytes.resize(static_cast<size_t>(size));
            }
            transfer.TransferTypelessData(size, bytes.data());
        }
        transfer.Transfer(after, "after");
    }
    std::vector<std::uint8_t> bytes;
    std::int32_t readSize = -1;
    std::int32_t after = 0;
};

TEST_F(SafeReadTransferTest, TypelessDataIsReadWhenStoredAndEmptyWhenMissing)
{
    RawHolder<true> stored;
    stored.bytes = {1, 2, 3, 4, 5};
    stored.after = 77;
    StoredForm form;
    MakeStoredForm(stored, form);
    RawHolder<true> read;
    SafeReadFromStoredForm(read, form.tree, form.bytes);
    EXPECT_EQ(read.readSize, 5);
    EXPECT_EQ(read.bytes, stored.bytes);
    EXPECT_EQ(read.after, 77);

    // A stored byte count beyond the object's bytes gives no bytes and reports the data.
    TestBytes damaged = form.bytes;
    const std::int32_t hugeCount = 0x7FFFFFF0;
    std::memcpy(damaged.data(), &hugeCount, sizeof(hugeCount));
    LogCapture log;
    RawHolder<true> refused;
    const SafeReadOutcome outcome = SafeReadFromStoredForm(refused, form.tree, damaged);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(refused.readSize, 0);
    EXPECT_EQ(refused.after, 0);
    EXPECT_EQ(log.Entries().size(), 1u);

    RawHolder<false> storedWithout;
    storedWithout.after = 8;
    StoredForm formWithout;
    MakeStoredForm(storedWithout, formWithout);
    RawHolder<true> missing;
    SafeReadFromStoredForm(missing, formWithout.tree, formWithout.bytes);
    EXPECT_EQ(missing.readSize, 0);
    EXPECT_TRUE(missing.bytes.empty());
    EXPECT_EQ(missing.after, 8);
}

struct StreamedHolder
{
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferStreamingInfo("m_StreamData", info);
    }
    StreamingInfo info;
};

TEST_F(SafeReadTransferTest, StreamingInfoFieldsAreReadByName)
{
    StreamedHolder stored;
    stored.info.offset = 64;
    stored.info.size = 1000;
    stored.info.path = core::string("data.resS");
    StoredForm form;
    MakeStoredForm(stored, form);
    StreamedHolder read;
    SafeReadFromStoredForm(read, form.tree, form.bytes);
    EXPECT_EQ(read.info.offset, 64u);
    EXPECT_EQ(read.info.size, 1000u);
    EXPECT_STREQ(read.info.path.c_str(), "data.resS");
}

TEST_F(SafeReadTransferTest, AStoredTreeThatFailsItsShapeChecksIsRefusedAndNothingIsRead)
{
    StoredPair stored;
    StoredForm form;
    MakeStoredForm(stored, form);
    struct Damage
    {
        const char* what;
        void (*apply)(TypeTree& tree);
    };
    const Damage damages[] = {
        {"a leaf marked as an array", [](TypeTree& tree) { tree.GetNode(1).m_IsArray = 1; }},
        {"a node two levels below its predecessor", [](TypeTree& tree) { tree.GetNode(1).m_Depth = 2; }},
        {"a name outside the string buffer", [](TypeTree& tree) { tree.GetNode(1).m_Name = 0x7FFF0000; }},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        TypeTree tree = form.tree;
        damage.apply(tree);
        LogCapture log;
        CurrentPair current;
        const SafeReadOutcome outcome = SafeReadFromStoredForm(current, tree, form.bytes);
        EXPECT_FALSE(outcome.begun);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(current.a, -1.0f);
        EXPECT_EQ(current.b, -1);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].message.find("stored type tree"), std::string::npos);
    }
}

// Stored counts patched in the bytes of a Lists object.
TEST_F(SafeReadTransferTest, CountsThatCannotFitInTheObjectAreRefusedBeforeAnythingIsSized)
{
    Lists stored;
    stored.skipped = {1, 2, 3};
    stored.names.push_back(core::string("abc"));
    stored.tail = 5;
    StoredForm form;
    MakeStoredForm(stored, form);
    // skipped: count at 0; names: count at 16, first string's length at 20.
    struct Case
    {
        const char* what;
        size_t offset;
        std::int32_t count;
    };
    const Case cases[] = {
        {"skipped array, huge count", 0, 0x7FFFFFFF}, {"skipped array, negative count", 0, -1},
        {"read array, huge count", 16, 0x40000000},   {"read array, negative count", 16, -5},
        {"string length past the object", 20, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestBytes bytes = form.bytes;
        std::memcpy(bytes.data() + c.offset, &c.count, sizeof(c.count));
        LogCapture log;
        ListsReadBack current;
        current.tail = -7;
        const SafeReadOutcome outcome = SafeReadFromStoredForm(current, form.tree, bytes);
        EXPECT_TRUE(outcome.begun);
        EXPECT_TRUE(outcome.failed);
        EXPECT_TRUE(outcome.outOfBounds);
        EXPECT_LE(current.names.size(), 1u);
        if (!current.names.empty())
        {
            EXPECT_TRUE(current.names[0].empty());
        }
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].message.find("corrupted"), std::string::npos);
    }
}

TEST_F(SafeReadTransferTest, ARootOfAnotherNameIsReportedAndReadingGoesOn)
{
    StoredPair stored;
    StoredForm form;
    MakeStoredForm(stored, form);
    TestCacheSource source(form.bytes, 16);
    SafeReadTransfer reader;
    ASSERT_TRUE(reader.BeginObject(form.tree.Root(), 0, form.bytes.size(), kNoTransferFlags, kMemTempAlloc));
    reader.Bind(source.Cacher());
    LogCapture log;
    ASSERT_EQ(reader.BeginField("Root", "Pair", nullptr, false), SafeReadTransfer::kFieldVariable);
    CurrentPair current;
    current.Transfer(reader);
    reader.EndField();
    reader.EndRead();
    EXPECT_EQ(current.b, 7);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "name != m_OldBaseType.Name()");
}

// The version-1 stored form of a gradient: keys as one "unsigned int" of four stream-order bytes.
struct StoredGradientV1
{
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                   "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3",
                                                   "atime4", "atime5", "atime6", "atime7"};
        transfer.SetVersion(1);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(keys[i], kKeys[i]);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(colorTimes[i], kColorTimes[i]);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(alphaTimes[i], kAlphaTimes[i]);
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(colorCount, "m_NumColorKeys");
        transfer.Transfer(alphaCount, "m_NumAlphaKeys");
        transfer.Align();
    }
    GradientPackedKeyColor keys[8] = {};
    std::uint16_t colorTimes[8] = {};
    std::uint16_t alphaTimes[8] = {};
    std::int32_t mode = kGradientModeBlend;
    std::uint8_t colorCount = 2;
    std::uint8_t alphaCount = 2;
};

TEST_F(SafeReadTransferTest, AVersionOneGradientIsReadThroughTheSafeReader)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        StoredGradientV1 stored;
        StoredForm form;
        // The layout comes from the stored body, the bytes from a fixture (both orders keep a
        // key's bytes red, green, blue, alpha).
        MakeStoredForm(stored, form, bigEndian);
        FixtureBytes bytes(bigEndian);
        bytes.Raw({255, 0, 0, 255}).Raw({0x33, 0x66, 0x99, 0xCC});
        for (int i = 2; i < Gradient::kMaxKeys; ++i)
            bytes.Raw({0, 0, 0, 0});
        bytes.U16(0).U16(65535).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);
        bytes.U16(0).U16(32768).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);
        bytes.I32(kGradientModeBlend).U8(2).U8(2).PadTo4();
        ASSERT_EQ(bytes.Bytes().size(), form.bytes.size());

        Gradient gradient;
        const SafeReadOutcome outcome = SafeReadFromStoredForm(
            gradient, form.tree, bytes.Bytes(), bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(gradient.GetKey(0), ColorRGBAf(1, 0, 0, 1));
        EXPECT_EQ(gradient.GetKey(1), ColorRGBAf(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xCC / 255.0f));
        EXPECT_EQ(gradient.GetColorTime(1), 65535);
        EXPECT_EQ(gradient.GetAlphaTime(1), 32768);
        EXPECT_EQ(gradient.GetNumColorKeys(), 2);
        EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    }
}

TEST_F(SafeReadTransferTest, AnAnimationCurveIsReadThroughTheSafeReaderKeyByKey)
{
    AnimationCurve stored;
    for (int i = 0; i < 5; ++i)
    {
        Keyframe key(static_cast<float>(i), static_cast<float>(i * i));
        key.inSlope = 0.5f;
        key.outSlope = -0.5f;
        stored.AddKey(key);
    }
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        StoredForm form;
        MakeStoredForm(stored, form, bigEndian);
        AnimationCurve read;
        const SafeReadOutcome outcome = SafeReadFromStoredForm(
            read, form.tree, form.bytes, bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_FALSE(outcome.failed);
        ASSERT_EQ(read.GetKeyCount(), 5);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(read.GetKey(i).time, static_cast<float>(i));
            EXPECT_EQ(read.GetKey(i).value, static_cast<float>(i * i));
            EXPECT_EQ(read.GetKey(i).outSlope, -0.5f);
        }
    }
}
} // namespace
