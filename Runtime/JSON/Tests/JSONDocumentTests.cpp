#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Runtime/JSON/JSONReadTransfer.h"
#include "Runtime/JSON/Tests/RunPython.h"
#include "Runtime/JSON/JSONWriteTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::string Compact(const JSONWriteTransfer& writer)
{
    core::string out;
    writer.OutputToString(out, false);
    return std::string(out.c_str(), out.size());
}

std::string Pretty(const JSONWriteTransfer& writer)
{
    core::string out;
    writer.OutputToString(out, true);
    return std::string(out.c_str(), out.size());
}

// Parses a copy of text; the copy lives as long as the reader.
struct ParsedText
{
    explicit ParsedText(const std::string& text, bool inSitu = true)
        : buffer(text), reader(buffer.data(), 0, kMemDefault, inSitu)
    {
    }
    std::string buffer;
    JSONReadTransfer reader;
};

} // namespace

TEST(JSONWriteTransfer, WritesDoublesInTheirShortestFormLaidOutByTheExponent)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},
        {100.0, "100.0"},
        {12.5, "12.5"},
        {0.001234, "0.001234"},
        {1e30, "1e30"},
        {1e-7, "1e-7"},
        {1.234e33, "1.234e33"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {1e21, "1e21"},
        {123456789012345678901.0, "123456789012345680000.0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases)
    {
        JSONWriteTransfer writer(0);
        writer.Transfer(c.value, "v", 0);
        EXPECT_EQ(Compact(writer), std::string("{\"v\":") + c.text + "}") << c.text;
    }
}

TEST(JSONWriteTransfer, WritesIntegersOfEveryWidthAndTheHexFormOf64BitValues)
{
    JSONWriteTransfer writer(0);
    writer.Transfer(std::int32_t(-7), "i", 0);
    writer.Transfer(std::uint32_t(4294967295u), "u", 0);
    writer.Transfer(std::int64_t(std::numeric_limits<std::int64_t>::min()), "l", 0);
    writer.Transfer(std::uint64_t(std::numeric_limits<std::uint64_t>::max()), "ul", 0);
    writer.Transfer(std::int64_t(1), "h", kJSONHex64MetaFlag);
    writer.Transfer(std::int64_t(-1), "hm", kJSONHex64MetaFlag);
    writer.Transfer(std::uint64_t(0x0123456789abcdefull), "hu", kJSONHex64MetaFlag);
    writer.Transfer(std::uint8_t(1), "b", kJSONBooleanMetaFlag);
    writer.Transfer(std::uint8_t(200), "n", 0);
    EXPECT_EQ(Compact(writer), "{\"i\":-7,\"u\":4294967295,\"l\":-9223372036854775808,"
                               "\"ul\":18446744073709551615,\"h\":\"0100000000000000\","
                               "\"hm\":\"ffffffffffffffff\",\"hu\":\"efcdab8967452301\",\"b\":true,\"n\":200}");
}

TEST(JSONWriteTransfer, MetaFlagsOfACompositeHoldForTheValuesInsideIt)
{
    JSONWriteTransfer writer(0);
    writer.TransferComposite("outer", kJSONBooleanMetaFlag | kJSONHex64MetaFlag, [&] {
        writer.Transfer(std::uint8_t(0), "flag", 0);
        writer.Transfer(std::uint64_t(2), "id", 0);
    });
    writer.Transfer(std::uint8_t(0), "after", 0);
    EXPECT_EQ(Compact(writer), "{\"outer\":{\"flag\":false,\"id\":\"0200000000000000\"},\"after\":0}");
    EXPECT_EQ(writer.GetAccumulatedMetaFlags(), 0u);
}

TEST(JSONWriteTransfer, EscapesQuotesBackslashesAndControlCharactersOnly)
{
    JSONWriteTransfer writer(0);
    const char text[] = "q\"b\\\b\f\n\r\t\x01\x1f/\x7f\xc3\xa9";
    writer.TransferString(text, sizeof(text) - 1, "s", 0);
    const char nul[] = {'a', '\0', 'b'};
    writer.TransferString(nul, sizeof(nul), "z", 0);
    EXPECT_EQ(Compact(writer), "{\"s\":\"q\\\"b\\\\\\b\\f\\n\\r\\t\\u0001\\u001F/\x7f\xc3\xa9\",\"z\":\"a\\u0000b\"}");
}

TEST(JSONWriteTransfer, PrettyOutputIndentsByFourSpacesAndKeepsEmptyContainersShort)
{
    JSONWriteTransfer empty(0);
    EXPECT_EQ(Compact(empty), "{}");
    EXPECT_EQ(Pretty(empty), "{}");

    JSONWriteTransfer one(0);
    one.Transfer(std::int32_t(1), "a", 0);
    EXPECT_EQ(Pretty(one), "{\n    \"a\": 1\n}");

    JSONWriteTransfer nested(0);
    nested.TransferComposite("o", 0, [&] { nested.Transfer(2.5, "x", 0); });
    nested.TransferComposite("e", 0, [&] { nested.SetCurrentArray(0); });
    nested.TransferComposite("a", 0, [&] {
        nested.SetCurrentArray(2);
        nested.Transfer(std::int32_t(1), nullptr, 0);
        nested.Transfer(std::int32_t(2), nullptr, 0);
    });
    EXPECT_EQ(Pretty(nested), "{\n    \"o\": {\n        \"x\": 2.5\n    },\n    \"e\": [],\n    \"a\": [\n        1,\n"
                              "        2\n    ]\n}");
    EXPECT_EQ(Compact(nested), "{\"o\":{\"x\":2.5},\"e\":[],\"a\":[1,2]}");
}

TEST(JSONWriteTransfer, KeepsMembersOfTheSameNameAndWritesTheVersionAsText)
{
    JSONWriteTransfer writer(0);
    writer.Transfer(std::int32_t(1), "a", 0);
    writer.Transfer(std::int32_t(2), "a", 0);
    writer.SetVersion(2);
    EXPECT_EQ(Compact(writer), "{\"a\":1,\"a\":2,\"serializedVersion\":\"2\"}");
}

TEST(JSONWriteTransfer, AppendingToAScalarIsRefusedAndTheValueDropped)
{
    JSONWriteTransfer writer(0);
    JSONValue scalar(3);
    JSONValue value(4);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    writer.AppendValue(scalar, "x", value);
    const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unexpected node type."), std::string::npos);
    EXPECT_TRUE(scalar.IsInt());
    EXPECT_EQ(scalar.GetInt(), 3);
}

TEST(JSONWriteTransfer, OutputReadsBackThroughRapidJSONAndPython)
{
    JSONWriteTransfer writer(0);
    writer.Transfer(std::int32_t(-123), "int", 0);
    writer.Transfer(std::uint64_t(18446744073709551615ull), "big", 0);
    writer.Transfer(0.1, "tenth", 0);
    writer.Transfer(static_cast<double>(3.4028234663852886e38f), "maxfloat", 0);
    writer.Transfer(5e-324, "denormal", 0);
    writer.Transfer(1.7976931348623157e308, "maxdouble", 0);
    writer.Transfer(-1.25e-10, "small", 0);
    const char text[] = "line\n\"quoted\"\t\x02 caf\xc3\xa9 \\";
    writer.TransferString(text, sizeof(text) - 1, "text", 0);
    writer.TransferComposite("list", 0, [&] {
        writer.SetCurrentArray(3);
        writer.Transfer(std::uint8_t(1), nullptr, kJSONBooleanMetaFlag);
        writer.Transfer(1e30, nullptr, 0);
        writer.TransferComposite(nullptr, 0, [] {});
    });
    for (bool pretty : {false, true})
    {
        const std::string json = pretty ? Pretty(writer) : Compact(writer);

        rapidjson::Document oracle;
        oracle.Parse<rapidjson::kParseFullPrecisionFlag>(json.c_str());
        ASSERT_FALSE(oracle.HasParseError()) << json;
        EXPECT_EQ(oracle["int"].GetInt(), -123);
        EXPECT_EQ(oracle["big"].GetUint64(), 18446744073709551615ull);
        EXPECT_EQ(oracle["tenth"].GetDouble(), 0.1);
        EXPECT_EQ(oracle["maxfloat"].GetDouble(), static_cast<double>(3.4028234663852886e38f));
        EXPECT_EQ(oracle["denormal"].GetDouble(), 5e-324);
        EXPECT_EQ(oracle["maxdouble"].GetDouble(), 1.7976931348623157e308);
        EXPECT_EQ(oracle["small"].GetDouble(), -1.25e-10);
        EXPECT_EQ(std::string(oracle["text"].GetString()), std::string(text));
        EXPECT_TRUE(oracle["list"][0].GetBool());
        EXPECT_EQ(oracle["list"][1].GetDouble(), 1e30);
        EXPECT_TRUE(oracle["list"][2].IsObject());

        // Python prints the values it read with repr, which is exact for doubles.
        const std::string python = RunPython(
            "import json,sys\n"
            "d = json.load(sys.stdin)\n"
            "print(d[\"int\"], d[\"big\"], repr(d[\"tenth\"]), repr(d[\"maxfloat\"]), repr(d[\"denormal\"]),"
            " repr(d[\"maxdouble\"]), repr(d[\"small\"]), d[\"list\"])\n"
            "print(d[\"text\"].encode(\"utf-8\").hex())\n",
            json);
        std::string textHex;
        for (const char c : std::string(text))
            textHex += FormatTempString("%02x", static_cast<unsigned char>(c)).c_str();
        EXPECT_EQ(python, "-123 18446744073709551615 0.1 3.4028234663852886e+38 5e-324 1.7976931348623157e+308 "
                          "-1.25e-10 [True, 1e+30, {}]\n" +
                              textHex + "\n")
            << json;
    }
}

TEST(JSONReadTransfer, ParsesCopiedAndInSituTextAndReportsErrorsWithOffsets)
{
    struct Case
    {
        const char* text;
        rapidjson::ParseErrorCode code;
    };
    const Case cases[] = {
        {"", rapidjson::kParseErrorDocumentEmpty},
        {" \t\r\n", rapidjson::kParseErrorDocumentEmpty},
        {"{} 1", rapidjson::kParseErrorDocumentRootNotSingular},
        {" {\"a\": [1, 2]} \n", rapidjson::kParseErrorNone},
        {"[1,]", rapidjson::kParseErrorValueInvalid},
        {"{\"a\":1,}", rapidjson::kParseErrorObjectMissName},
        {"{\"a\" 1}", rapidjson::kParseErrorObjectMissColon},
        {"{\"a\":1 \"b\"}", rapidjson::kParseErrorObjectMissCommaOrCurlyBracket},
        {"[1 2]", rapidjson::kParseErrorArrayMissCommaOrSquareBracket},
        {"\"\\u12G4\"", rapidjson::kParseErrorStringUnicodeEscapeInvalidHex},
        {"\"\\q\"", rapidjson::kParseErrorStringEscapeInvalid},
        {"\"abc", rapidjson::kParseErrorStringMissQuotationMark},
        {"1.", rapidjson::kParseErrorNumberMissFraction},
        {"1e", rapidjson::kParseErrorNumberMissExponent},
        {"[NaN, Infinity, -Infinity]", rapidjson::kParseErrorNone},
    };
    for (const Case& c : cases)
    {
        for (bool inSitu : {false, true})
        {
            ParsedText parsed(c.text, inSitu);
            EXPECT_EQ(parsed.reader.GetParseResult().Code(), c.code) << c.text;
            EXPECT_EQ(parsed.reader.GetCurrentNode() != nullptr, c.code == rapidjson::kParseErrorNone) << c.text;
        }
    }
    ParsedText infinities("[NaN, Infinity, -Infinity]");
    const JSONValue& root = *infinities.reader.GetCurrentNode();
    EXPECT_TRUE(std::isnan(root[0].GetDouble()));
    EXPECT_EQ(root[1].GetDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(root[2].GetDouble(), -std::numeric_limits<double>::infinity());
    ParsedText second("{} 1");
    EXPECT_EQ(second.reader.GetParseResult().Offset(), 3u);
}

TEST(JSONReadTransfer, DeepNestingIsAParseErrorAndNeverExhaustsTheStack)
{
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    ParsedText tooDeep(deep);
    EXPECT_EQ(tooDeep.reader.GetParseResult().Code(), rapidjson::kParseErrorTermination);
    EXPECT_EQ(tooDeep.reader.GetParseResult().Offset(), kMaxJSONNestingDepth);
    EXPECT_EQ(tooDeep.reader.GetCurrentNode(), nullptr);

    std::string objects;
    for (unsigned i = 0; i < kMaxJSONNestingDepth + 1; ++i)
        objects += "{\"a\":";
    ParsedText deepObjects(objects + "1" + std::string(kMaxJSONNestingDepth + 1, '}'));
    EXPECT_EQ(deepObjects.reader.GetParseResult().Code(), rapidjson::kParseErrorTermination);

    // Exactly at the cap the document parses and writes out again.
    const std::string atCap = std::string(kMaxJSONNestingDepth, '[') + std::string(kMaxJSONNestingDepth, ']');
    ParsedText fits(atCap);
    ASSERT_EQ(fits.reader.GetParseResult().Code(), rapidjson::kParseErrorNone);
    core::string out;
    WriteJSONText(*fits.reader.GetCurrentNode(), false, out);
    EXPECT_EQ(std::string(out.c_str()), atCap);
}

TEST(JSONReadTransfer, ParsesAHugeFlatDocument)
{
    std::string huge = "[";
    for (int i = 0; i < 100000; ++i)
        huge += (i == 0 ? "" : ",") + std::string("{\"k\":\"v\",\"n\":") + std::to_string(i) + "}";
    huge += "]";
    ParsedText parsed(huge, false);
    ASSERT_EQ(parsed.reader.GetParseResult().Code(), rapidjson::kParseErrorNone);
    const JSONValue* array = nullptr;
    ASSERT_EQ(parsed.reader.GetCurrentArray(array), 100000u);
    EXPECT_EQ((*array)[99999]["n"].GetInt(), 99999);
}

TEST(JSONReadTransfer, LooksUpTheFirstMemberOfANameAndWalksArraysInOrder)
{
    ParsedText parsed("{\"a\": 1, \"a\": 2, \"ab\": 3, \"list\": [10, 20]}");
    JSONReadTransfer& reader = parsed.reader;
    const JSONValue* root = reader.GetCurrentNode();
    EXPECT_EQ(reader.GetValueForKey(root, "a")->GetInt(), 1);
    EXPECT_EQ(reader.GetValueForKey(root, "ab")->GetInt(), 3);
    EXPECT_EQ(reader.GetValueForKey(root, "b"), nullptr);
    EXPECT_EQ(reader.GetValueForKey(nullptr, "a"), nullptr);

    reader.PushNode("list");
    const JSONValue* list = reader.GetCurrentNode();
    EXPECT_EQ(reader.GetValueForKey(list, "ignored")->GetInt(), 10);
    EXPECT_EQ(reader.FindChild(nullptr)->GetInt(), 20);
    EXPECT_EQ(reader.FindChild(nullptr), nullptr);
    reader.PopNode();
    EXPECT_EQ(reader.GetCurrentNode(), root);

    reader.PushNode("missing");
    EXPECT_EQ(reader.GetCurrentNode(), nullptr);
    reader.PopNode();
    EXPECT_EQ(reader.GetCurrentNode(), root);
}

TEST(JSONReadTransfer, FindsRenamedMembersUnderTheirFormerNamesForTheTypeInForce)
{
    RegisterRenamedField("JSONRenameHolder", "oldSpeed", "speed");
    ParsedText parsed("{\"oldSpeed\": 4}");
    JSONReadTransfer& reader = parsed.reader;
    const JSONValue* root = reader.GetCurrentNode();
    EXPECT_EQ(reader.GetValueForKey(root, "speed"), nullptr);
    reader.SetTypeName("JSONRenameHolder");
    ASSERT_NE(reader.GetValueForKey(root, "speed"), nullptr);
    EXPECT_EQ(reader.GetValueForKey(root, "speed")->GetInt(), 4);
    EXPECT_EQ(reader.FindChild("speed"), nullptr);
}

TEST(JSONReadTransfer, DataVersionComesFromTheNearestObjectThatHasOne)
{
    struct Case
    {
        const char* text;
        std::int32_t version;
    };
    const Case cases[] = {
        {"{\"serializedVersion\": \"2\"}", 2},  {"{\"serializedVersion\": 2.9}", 2},
        {"{\"serializedVersion\": \"abc\"}", 0}, {"{\"serializedVersion\": -2.9}", -2},
        {"{\"serializedVersion\": 1e300}", 0},  {"{\"serializedVersion\": null}", 0},
        {"{}", 1},                              {"{\"serializedVersion\": 3}", 3},
    };
    for (const Case& c : cases)
    {
        ParsedText parsed(c.text);
        EXPECT_EQ(parsed.reader.GetDataVersion(), c.version) << c.text;
    }

    ParsedText nested("{\"serializedVersion\": \"4\", \"inner\": {\"x\": 1}}");
    nested.reader.PushNode("inner");
    nested.reader.PushMetaFlag(0);
    EXPECT_EQ(nested.reader.GetDataVersion(), 4);
    nested.reader.PopMetaFlag();
    nested.reader.PopNode();
}

TEST(JSONReadTransfer, ReadsBackEveryDoubleTheWriterWritesWithinOneUnitInTheLastPlace)
{
    const double values[] = {0.1, 1.0 / 3.0, static_cast<double>(3.4028234663852886e38f), 2.2250738585072014e-308,
                             5e-324, 1.7976931348623157e308, 123456.789e-300, 9007199254740993.0};
    for (const double value : values)
    {
        JSONWriteTransfer writer(0);
        writer.Transfer(value, "v", 0);
        ParsedText parsed(Compact(writer));
        const double read = (*parsed.reader.GetCurrentNode())["v"].GetDouble();
        EXPECT_TRUE(read == value || std::nextafter(read, value) == value) << Compact(writer);
    }
}

TEST(JSONReadTransfer, NumbersTheFullPrecisionConversionFailsOnParseWithoutFailing)
{
    for (const char* text : {"[-Infinitye0]", "[NaNe5, 1]", "{\"a\": Infinity.5}", "[Inf]", "{\"e\":0e0100}"})
    {
        ParsedText parsed(text);
        ParsedText copied(text, false);
        EXPECT_EQ(parsed.reader.GetParseResult().Code(), copied.reader.GetParseResult().Code()) << text;
    }
}
