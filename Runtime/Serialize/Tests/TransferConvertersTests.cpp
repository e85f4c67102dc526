#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/TransferConverters.h"

namespace
{
// A stored object of one field "v" of storedType, whose bytes are given as stored.
struct OneStoredField
{
    OneStoredField(const char* storedType, const TestBytes& storedBytes) : bytes(storedBytes)
    {
        const TypeTreeIterator root = tree.Root();
        tree.SetTypeString(root, "Holder");
        tree.SetNameString(root, "Base");
        const TypeTreeIterator field = tree.AddChild(root);
        tree.SetTypeString(field, storedType);
        tree.SetNameString(field, "v");
        tree.GetNode(1).m_ByteSize = static_cast<std::int32_t>(storedBytes.size());
        tree.GetNode(0).m_ByteSize = static_cast<std::int32_t>(storedBytes.size());
    }

    // Reads "v" as newType through the converter BeginField hands out; false when there is none.
    bool Convert(const char* newType, void* destination, TransferFlags flags = kNoTransferFlags)
    {
        TestCacheSource source(bytes, 16);
        SafeReadTransfer reader;
        EXPECT_TRUE(reader.BeginObject(tree.Root(), 0, bytes.size(), flags, kMemTempAlloc));
        reader.Bind(source.Cacher());
        EXPECT_EQ(reader.BeginField("Base", "Holder", nullptr, true), SafeReadTransfer::kFieldVariable);
        const char* storedType = tree.GetText(tree.GetNode(1).m_Type);
        ConversionFunction* converter = nullptr;
        const int result = reader.BeginField("v", newType, &converter, false);
        if (std::strcmp(storedType, newType) == 0)
        {
            // A field of its own type is read directly; its converter is only reached by lookup.
            EXPECT_EQ(result, SafeReadTransfer::kFieldFixed);
            converter = FindTypeConverter(storedType, newType);
        }
        else
        {
            EXPECT_EQ(result, SafeReadTransfer::kFieldTypeDiffers);
            EXPECT_EQ(converter, FindTypeConverter(storedType, newType));
        }
        const bool converted = converter != nullptr && converter(destination, reader);
        reader.EndField();
        reader.EndField();
        reader.EndRead();
        return converted;
    }

    TypeTree tree;
    TestBytes bytes;
};

class TransferConvertersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTypeConverterTable();
        RegisterTypeConverters();
    }
    void TearDown() override { CleanupTypeConverterTable(); }
};

TEST_F(TransferConvertersTest, IntegerFloatAndBoolConversions)
{
    struct Case
    {
        const char* storedType;
        TestBytes stored; // little-endian unless bigEndian
        bool bigEndian;
        const char* newType;
        size_t newSize;
        std::uint64_t expected; // the destination's bytes as a little-endian number
    };
    const Case cases[] = {
        {"SInt8", {0xFF}, false, "UInt16", 2, 65535},
        {"UInt8", {0xFF}, false, "SInt16", 2, 255},
        {"int", {0xFE, 0xFF, 0xFF, 0xFF}, false, "UInt64", 8, 0xFFFFFFFFFFFFFFFEull},
        {"int", {0xFF, 0xFF, 0xFF, 0xFE}, true, "UInt64", 8, 0xFFFFFFFFFFFFFFFEull},
        {"UInt64", {0, 0, 0, 0, 1, 0, 0, 0}, false, "bool", 1, 1},
        {"UInt64", {0, 0, 0, 0, 1, 0, 0, 0}, false, "int", 4, 0},
        {"UInt64", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, false, "UInt16", 2, 0x2211},
        {"bool", {2}, false, "bool", 1, 2},
        {"bool", {2}, false, "int", 4, 2},
        {"bool", {0}, false, "SInt8", 1, 0},
        {"SInt16", {0xFE, 0xFF}, false, "unsigned int", 4, 0xFFFFFFFEu},
        {"SInt16", {0xFF, 0xFE}, true, "SInt64", 8, 0xFFFFFFFFFFFFFFFEull},
        {"unsigned int", {0xFF, 0xFF, 0xFF, 0xFF}, false, "SInt64", 8, 0xFFFFFFFFull},
        {"UInt16", {0x00, 0x80}, false, "int", 4, 0x8000},
        {"UInt16", {0x00, 0x00}, false, "bool", 1, 0},
        {"SInt8", {0x80}, false, "UInt8", 1, 0x80},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.storedType) + " -> " + c.newType + (c.bigEndian ? " (big-endian)" : ""));
        OneStoredField field(c.storedType, c.stored);
        std::uint8_t destination[8];
        std::memset(destination, 0xAB, sizeof(destination));
        ASSERT_TRUE(
            field.Convert(c.newType, destination, c.bigEndian ? kTransferSwapEndianess : kNoTransferFlags));
        std::uint64_t value = 0;
        std::memcpy(&value, destination, c.newSize);
        EXPECT_EQ(value, c.expected);
        for (size_t i = c.newSize; i < sizeof(destination); ++i)
            EXPECT_EQ(destination[i], 0xAB) << "byte " << i << " lies past the destination";
    }
}

TEST_F(TransferConvertersTest, FloatingPointConversions)
{
    {
        float stored = 1.5f;
        TestBytes bytes(4);
        std::memcpy(bytes.data(), &stored, 4);
        OneStoredField field("float", bytes);
        double value = 0.0;
        ASSERT_TRUE(field.Convert("double", &value));
        EXPECT_EQ(value, 1.5);
    }
    {
        const double stored = 0.1;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &stored, 8);
        // Big-endian: the eight bytes are swapped as one value.
        TestBytes bytes;
        for (int i = 7; i >= 0; --i)
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        OneStoredField field("double", bytes);
        float value = 0.0f;
        ASSERT_TRUE(field.Convert("float", &value, kTransferSwapEndianess));
        EXPECT_EQ(value, 0.1f);
    }
    {
        OneStoredField field("int", {0xF9, 0xFF, 0xFF, 0xFF});
        float value = 0.0f;
        ASSERT_TRUE(field.Convert("float", &value));
        EXPECT_EQ(value, -7.0f);
    }
}

TEST_F(TransferConvertersTest, EveryIntegerPairIsRegisteredExceptFromSInt64)
{
    const char* const rows[] = {"UInt64", "int",   "unsigned int", "UInt16",
                                "SInt16", "UInt8", "SInt8",        "bool"};
    const char* const columns[] = {"UInt64", "SInt64", "int",   "unsigned int", "UInt16",
                                   "SInt16", "UInt8",  "SInt8", "bool"};
    for (const char* row : rows)
        for (const char* column : columns)
            EXPECT_NE(FindTypeConverter(row, column), nullptr) << row << " -> " << column;
    for (const char* column : columns)
        EXPECT_EQ(FindTypeConverter("SInt64", column), nullptr) << "SInt64 -> " << column;
    for (const char* stored : {"SInt16", "UInt16", "int", "unsigned int"})
        EXPECT_NE(FindTypeConverter(stored, "Type*"), nullptr) << stored;
    EXPECT_EQ(FindTypeConverter("UInt8", "Type*"), nullptr);
    EXPECT_EQ(FindTypeConverter("float", "int"), nullptr);
    EXPECT_EQ(FindTypeConverter(nullptr, "int"), nullptr);

    // Names compare by content, not by address.
    const std::string storedName = "unsigned int";
    EXPECT_EQ(FindTypeConverter(storedName.c_str(), "bool"), FindTypeConverter("unsigned int", "bool"));
}

bool ConvertToFortyTwo(void* data, SafeReadTransfer&)
{
    const std::int32_t value = 42;
    std::memcpy(data, &value, sizeof(value));
    return true;
}

TEST_F(TransferConvertersTest, RegisteringAnExistingPairReplacesItsFunctionAndClearingEmptiesTheTable)
{
    RegisterTypeConverter("float", "int", &ConvertToFortyTwo);
    RegisterTypeConverter("UInt8", "int", &ConvertToFortyTwo);
    EXPECT_EQ(FindTypeConverter("float", "int"), &ConvertToFortyTwo);
    OneStoredField field("UInt8", {7});
    std::int32_t value = 0;
    ASSERT_TRUE(field.Convert("int", &value));
    EXPECT_EQ(value, 42);

    ClearTypeConverters();
    EXPECT_EQ(FindTypeConverter("float", "int"), nullptr);
    EXPECT_EQ(FindTypeConverter("int", "float"), nullptr);
}

TypeInfo s_ClassTwentyType;

class TypeStarConverterTest : public TransferConvertersTest
{
protected:
    void SetUp() override
    {
        TransferConvertersTest::SetUp();
        ASSERT_TRUE(ObjectModuleInitialize());
        TypeRegistrationRecord record;
        record.base = TypeOf<Object>();
        record.name = "ClassTwenty";
        record.classID = 20;
        record.size = 0;
        record.isAbstract = true;
        record.storage = &s_ClassTwentyType;
        GetTypeRegistry()->RegisterClass(&record);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }
    void TearDown() override
    {
        ObjectModuleCleanup();
        TransferConvertersTest::TearDown();
    }
};

TEST_F(TypeStarConverterTest, StoredClassIDsBecomeTypeRecords)
{
    struct Case
    {
        const char* storedType;
        TestBytes stored;
        bool expectNull;
        ClassID expectedClassID;
    };
    const Case cases[] = {
        {"UInt16", {0xFF, 0xFF}, true, 0},
        {"SInt16", {0xFF, 0xFF}, true, 0},
        {"int", {0xFF, 0xFF, 0xFF, 0xFF}, true, 0},
        {"unsigned int", {0xFF, 0xFF, 0xFF, 0xFF}, true, 0},
        {"UInt16", {20, 0}, false, 20},
        {"int", {20, 0, 0, 0}, false, 20},
        {"unsigned int", {0x39, 0x30, 0, 0}, false, 12345},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.storedType) + " " + std::to_string(c.expectedClassID));
        OneStoredField field(c.storedType, c.stored);
        const TypeInfo* type = &s_ClassTwentyType;
        ASSERT_TRUE(field.Convert("Type*", &type));
        if (c.expectNull)
        {
            EXPECT_EQ(type, nullptr);
            continue;
        }
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->classID, c.expectedClassID);
        if (c.expectedClassID == 20)
            EXPECT_EQ(type, &s_ClassTwentyType);
        else
            EXPECT_EQ(type, GetUnregisteredTypeForClassID(c.expectedClassID));
    }
}
} // namespace
