// Script fields holding engine values (AnimationCurve, Gradient, RectOffset): their stored forms
// through the stream, type-tree, safe-read and JSON visitors, with the script classes' own
// constructors behind them (the bindings installed).

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/JSON/Tests/JSONScriptFieldTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"

namespace
{
class WrapperScriptFieldsTest : public JSONScriptFieldsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        JSONScriptFieldsTest::SetUp();
    }
    void TearDown() override
    {
        CallTestsMethod("WrapperFields", "FinalizeDropped", {});
        JSONScriptFieldsTest::TearDown();
    }

    template <typename Native>
    static Native* NativeOf(MonoObject* wrapper)
    {
        return static_cast<Native*>(GetScriptingWrapperNativePointer(wrapper));
    }
    template <typename Native>
    static Native* FieldNative(MonoObject* object, const char* name)
    {
        return NativeOf<Native>(FieldValue<MonoObject*>(object, name));
    }

    static void Describe(std::ostream& out, const AnimationCurve* curve)
    {
        if (curve == nullptr)
        {
            out << "null;";
            return;
        }
        out << "curve[";
        for (const Keyframe& key : curve->GetKeys())
            out << key.time << ':' << key.value << ':' << key.inSlope << ':' << key.outSlope << ' ';
        out << curve->GetPreInfinity() << ' ' << curve->GetPostInfinity() << ' ' << curve->GetRotationOrder()
            << "];";
    }
    static void Describe(std::ostream& out, const Gradient* gradient)
    {
        if (gradient == nullptr)
        {
            out << "null;";
            return;
        }
        out << "gradient[";
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            const ColorRGBAf& key = gradient->GetKey(i);
            out << key.r << ',' << key.g << ',' << key.b << ',' << key.a << '@' << gradient->GetColorTime(i)
                << '/' << gradient->GetAlphaTime(i) << ' ';
        }
        out << gradient->GetNumColorKeys() << ' ' << gradient->GetNumAlphaKeys() << ' ' << gradient->GetMode()
            << "];";
    }
    static void Describe(std::ostream& out, const RectOffset* offset)
    {
        if (offset == nullptr)
            out << "null;";
        else
            out << "offset[" << offset->m_Left << ' ' << offset->m_Right << ' ' << offset->m_Top << ' '
                << offset->m_Bottom << "];";
    }
    static std::string DescribeDefaultGradient()
    {
        const Gradient gradient;
        std::ostringstream out;
        Describe(out, &gradient);
        return out.str();
    }
    // The first count elements (all of them by default).
    template <typename Native>
    static void DescribeArray(std::ostream& out, MonoArray* array, std::uint32_t count = 0xFFFFFFFFu)
    {
        if (array == nullptr)
        {
            out << "no array;";
            return;
        }
        count = std::min(count, GetArrayLength(array));
        out << count << "{";
        for (std::uint32_t i = 0; i < count; ++i)
            Describe(out, NativeOf<Native>(GetScriptingArrayObjectElement(array, static_cast<int>(i))));
        out << "}";
    }
    // Every value a WrapperFields instance holds, read from the natives behind its fields.
    static std::string DescribeWrapperFields(MonoObject* fields)
    {
        std::ostringstream out;
        Describe(out, FieldNative<AnimationCurve>(fields, "curve"));
        Describe(out, FieldNative<Gradient>(fields, "gradient"));
        Describe(out, FieldNative<RectOffset>(fields, "offset"));
        DescribeArray<AnimationCurve>(out, FieldValue<MonoArray*>(fields, "curves"));
        MonoObject* gradients = FieldValue<MonoObject*>(fields, "gradients");
        if (gradients == nullptr)
            out << "no list;";
        else
        {
            DescribeArray<Gradient>(out, FieldValue<MonoArray*>(gradients, "_items"),
                                    static_cast<std::uint32_t>(FieldValue<std::int32_t>(gradients, "_size")));
        }
        DescribeArray<RectOffset>(out, FieldValue<MonoArray*>(fields, "offsets"));
        out << "mask " << FieldValue<std::uint32_t>(fields, "mask");
        return out.str();
    }

    // Every 4-byte word of the bytes reversed: the other byte order of data made only of such words.
    static TestBytes SwapWords(const TestBytes& bytes)
    {
        TestBytes swapped = bytes;
        for (std::size_t i = 0; i + 4 <= swapped.size(); i += 4)
        {
            std::swap(swapped[i], swapped[i + 3]);
            std::swap(swapped[i + 1], swapped[i + 2]);
        }
        return swapped;
    }

    template <typename T>
    static T Word(const TestBytes& bytes, std::size_t offset)
    {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
};

TEST_F(WrapperScriptFieldsTest, StoredSizesOfCurvesGradientsAndOffsetArrays)
{
    // A three-key curve: count, 48 bytes of keys, the three infinity and order words.
    MonoObject* curveField = NewFilled("CurveField");
    MonoObject* filled = NewFilled("WrapperFields");
    SetField(curveField, "curve", FieldValue<MonoObject*>(filled, "curve"));
    const TestBytes curveBytes = Write(curveField);
    ASSERT_EQ(curveBytes.size(), 64u);
    EXPECT_EQ(Word<std::int32_t>(curveBytes, 0), 3);
    EXPECT_EQ(Word<float>(curveBytes, 4 + 8), 0.5f);
    EXPECT_EQ(Word<std::int32_t>(curveBytes, 52), kInfinityRepeat);
    EXPECT_EQ(Word<std::int32_t>(curveBytes, 56), kInfinityPingPong);
    EXPECT_EQ(Word<std::int32_t>(curveBytes, 60), 4);

    // A null gradient field writes a new object's gradient, 168 bytes, and stays null.
    MonoObject* gradientField = NewFilled("GradientField");
    const TestBytes gradientBytes = Write(gradientField);
    ASSERT_EQ(gradientBytes.size(), 168u);
    for (int component = 0; component < 8; ++component)
        EXPECT_EQ(Word<float>(gradientBytes, component * 4), 1.0f) << component;
    for (std::size_t offset = 32; offset < 128; offset += 4)
        EXPECT_EQ(Word<float>(gradientBytes, offset), 0.0f) << offset;
    EXPECT_EQ(Word<std::uint16_t>(gradientBytes, 128), 0);
    EXPECT_EQ(Word<std::uint16_t>(gradientBytes, 130), 65535);
    EXPECT_EQ(Word<std::uint16_t>(gradientBytes, 144), 0);
    EXPECT_EQ(Word<std::uint16_t>(gradientBytes, 146), 65535);
    EXPECT_EQ(Word<std::int32_t>(gradientBytes, 160), 0);
    EXPECT_EQ(gradientBytes[164], 2);
    EXPECT_EQ(gradientBytes[165], 2);
    EXPECT_EQ(gradientBytes[166], 0);
    EXPECT_EQ(gradientBytes[167], 0);
    EXPECT_EQ(FieldValue<MonoObject*>(gradientField, "gradient"), nullptr);

    // Three offsets, the last null: count and 3 x 16 bytes, the null one zeros.
    MonoObject* offsets = NewFilled("OffsetArrayField");
    const TestBytes offsetBytes = Write(offsets);
    ASSERT_EQ(offsetBytes.size(), 52u);
    EXPECT_EQ(Word<std::int32_t>(offsetBytes, 0), 3);
    EXPECT_EQ(Word<std::int32_t>(offsetBytes, 16), 4);
    for (std::size_t offset = 20; offset < 52; offset += 4)
        EXPECT_EQ(Word<std::int32_t>(offsetBytes, offset), 0) << offset;
    EXPECT_EQ(GetScriptingArrayObjectElement(FieldValue<MonoArray*>(offsets, "offsets"), 2), nullptr);
}

TEST_F(WrapperScriptFieldsTest, StreamReadsFillNullFieldsAndNullElementsWithNewObjects)
{
    MonoObject* stored = NewFilled("WrapperFields");
    const std::string expected = DescribeWrapperFields(stored);
    EXPECT_NE(expected.find("curve[0:1:0.5:-0.5 1:2:0:0 2:0.25:0:0 1 0 4]"), std::string::npos) << expected;
    EXPECT_NE(expected.find("offset[1 -2 3 40000]"), std::string::npos) << expected;
    const TestBytes bytes = Write(stored);
    // The writers leave null elements null.
    EXPECT_EQ(GetScriptingArrayObjectElement(FieldValue<MonoArray*>(stored, "curves"), 1), nullptr);

    MonoObject* read = NewFilled("WrapperFields", false);
    const ReadResult result = Read(read, bytes);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_FALSE(result.outOfBounds);
    const std::string text = DescribeWrapperFields(read);
    // Null elements written as defaults read back as new objects holding them.
    std::string expectedRead = expected;
    for (const std::string& filled :
         {std::string("curve[2 2 4];"), DescribeDefaultGradient(), std::string("offset[0 0 0 0];")})
        expectedRead.replace(expectedRead.find("null;"), 5, filled);
    EXPECT_EQ(text, expectedRead);
}

TEST_F(WrapperScriptFieldsTest, ReadingAnArrayOfTheSameLengthKeepsTheArrayAndItsObjects)
{
    MonoObject* stored = NewFilled("OffsetArrayField");
    const TestBytes bytes = Write(stored);
    MonoObject* read = NewFilled("OffsetArrayField");
    MonoArray* array = FieldValue<MonoArray*>(read, "offsets");
    MonoObject* first = GetScriptingArrayObjectElement(array, 0);
    Read(read, bytes);
    EXPECT_EQ(FieldValue<MonoArray*>(read, "offsets"), array);
    EXPECT_EQ(GetScriptingArrayObjectElement(array, 0), first);
    ASSERT_NE(GetScriptingArrayObjectElement(array, 2), nullptr);

    // Another length gives a new array of new objects.
    MonoObject* two = NewFilled("OffsetArrayField");
    FromJson("{\"offsets\": [{\"m_Left\": 1}, {}]}", two);
    MonoArray* replaced = FieldValue<MonoArray*>(two, "offsets");
    ASSERT_EQ(GetArrayLength(replaced), 2u);
    EXPECT_NE(GetScriptingArrayObjectElement(replaced, 0), first);
    EXPECT_EQ(NativeOf<RectOffset>(GetScriptingArrayObjectElement(replaced, 0))->m_Left, 1);
    EXPECT_EQ(NativeOf<RectOffset>(GetScriptingArrayObjectElement(replaced, 0))->m_Top, 0);
}

TEST_F(WrapperScriptFieldsTest, SwappedReadsReverseEveryWord)
{
    MonoObject* stored = NewFilled("OffsetArrayField");
    MonoObject* read = NewFilled("OffsetArrayField", false);
    Read<SwappedStreamReadTransfer>(read, SwapWords(Write(stored)));
    std::ostringstream out;
    DescribeArray<RectOffset>(out, FieldValue<MonoArray*>(read, "offsets"));
    EXPECT_EQ(out.str(), "3{offset[1 2 3 4];offset[0 0 0 0];offset[0 0 0 0];}");

    MonoObject* curveField = NewFilled("CurveField");
    SetField(curveField, "curve", FieldValue<MonoObject*>(NewFilled("WrapperFields"), "curve"));
    MonoObject* curveRead = NewFilled("CurveField", false);
    Read<SwappedStreamReadTransfer>(curveRead, SwapWords(Write(curveField)));
    std::ostringstream curves;
    Describe(curves, FieldNative<AnimationCurve>(curveRead, "curve"));
    EXPECT_EQ(curves.str(), "curve[0:1:0.5:-0.5 1:2:0:0 2:0.25:0:0 1 0 4];");
}

TEST_F(WrapperScriptFieldsTest, TypeTreesDescribeTheStoredForms)
{
    MonoObject* fields = NewFilled("WrapperFields", false);
    const std::vector<std::string> lines = DescribeTree(BuildTree(fields));
    // Each run of nodes appears in this order, one right after the other (0x4000 marks alignment
    // after a node, 0x8000 a node with aligned nodes inside).
    const std::vector<std::vector<std::string>> runs = {
        {"1 curve : AnimationCurve v2 size-1 meta8000", "2 m_Curve : vector v1 size-1 meta4001",
         "3 Array : Array v1 size-1 meta1", "4 size : int v1 size4 meta1",
         "4 data : Keyframe v2 size16 meta1", "5 time : float v1 size4 meta1",
         "5 value : float v1 size4 meta1", "5 inSlope : float v1 size4 meta1",
         "5 outSlope : float v1 size4 meta1", "2 m_PreInfinity : int v1 size4 meta1",
         "2 m_PostInfinity : int v1 size4 meta1", "2 m_RotationOrder : int v1 size4 meta1",
         "1 gradient : Gradient v2 size166 meta8000", "2 key0 : ColorRGBA v1 size16 meta200001",
         "3 r : float v1 size4 meta200001"},
        {"2 atime7 : UInt16 v1 size2 meta1", "2 m_Mode : int v1 size4 meta1",
         "2 m_NumColorKeys : UInt8 v1 size1 meta1", "2 m_NumAlphaKeys : UInt8 v1 size1 meta4001",
         "1 offset : RectOffset v1 size16 meta0", "2 m_Left : int v1 size4 meta0",
         "2 m_Right : int v1 size4 meta0", "2 m_Top : int v1 size4 meta0", "2 m_Bottom : int v1 size4 meta0",
         "1 curves : vector v1 size-1 meta8000", "2 Array : Array v1 size-1 metac000",
         "3 size : int v1 size4 meta0", "3 data : AnimationCurve v2 size-1 meta8000",
         "4 m_Curve : vector v1 size-1 meta4001"},
        {"1 gradients : vector v1 size-1 meta8000", "2 Array : Array v1 size-1 metac000",
         "3 size : int v1 size4 meta0", "3 data : Gradient v2 size166 meta8000"},
        {"1 offsets : vector v1 size-1 meta8000", "2 Array : Array v1 size-1 meta4000",
         "3 size : int v1 size4 meta0", "3 data : RectOffset v1 size16 meta0",
         "4 m_Left : int v1 size4 meta0", "4 m_Right : int v1 size4 meta0", "4 m_Top : int v1 size4 meta0",
         "4 m_Bottom : int v1 size4 meta0"},
    };
    for (const std::vector<std::string>& run : runs)
    {
        const auto first = std::find(lines.begin(), lines.end(), run[0]);
        ASSERT_NE(first, lines.end()) << run[0];
        ASSERT_LE(run.size(), static_cast<std::size_t>(lines.end() - first)) << run[0];
        EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(run.size())), run);
    }
    // Nothing was made for the null fields.
    EXPECT_EQ(FieldValue<MonoObject*>(fields, "curve"), nullptr);
}

TEST_F(WrapperScriptFieldsTest, SafeReadsRoundTripAndLeaveAbsentFieldsAlone)
{
    MonoObject* stored = NewFilled("WrapperFields");
    MonoObject* read = NewFilled("WrapperFields", false);
    const SafeReadResult result = SafeReadFrom(stored, read);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    MonoObject* roundTrip = NewFilled("WrapperFields", false);
    Read(roundTrip, Write(stored));
    EXPECT_EQ(DescribeWrapperFields(read), DescribeWrapperFields(roundTrip));

    // Data of a class without these fields: the null fields stay null.
    MonoObject* other = NewFilled("CurveField");
    MonoObject* untouched = NewFilled("WrapperFields", false);
    SafeReadFrom(other, untouched);
    EXPECT_EQ(FieldValue<MonoObject*>(untouched, "gradient"), nullptr);
    EXPECT_EQ(FieldValue<MonoObject*>(untouched, "offset"), nullptr);
    EXPECT_EQ(FieldValue<MonoArray*>(untouched, "offsets"), nullptr);
}

TEST_F(WrapperScriptFieldsTest, JSONFormsOfCurvesGradientsAndOffsets)
{
    MonoObject* fields = NewFilled("WrapperFields");
    const std::string json = ToJson(fields);
    EXPECT_NE(
        json.find(
            "\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[{\"serializedVersion\":\"2\",\"time\":0.0,"
            "\"value\":1.0,\"inSlope\":0.5,\"outSlope\":-0.5},"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("],\"m_PreInfinity\":1,\"m_PostInfinity\":0,\"m_RotationOrder\":4}"),
              std::string::npos)
        << json;
    EXPECT_NE(
        json.find(
            "\"gradient\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":1.0,\"g\":0.0,\"b\":0.0,\"a\":1.0},"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("\"m_Mode\":1,\"m_NumColorKeys\":3,\"m_NumAlphaKeys\":2}"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"offset\":{\"m_Left\":1,\"m_Right\":-2,\"m_Top\":3,\"m_Bottom\":40000}"),
              std::string::npos)
        << json;
    EXPECT_NE(
        json.find("\"offsets\":[{\"m_Left\":5,\"m_Right\":6,\"m_Top\":7,\"m_Bottom\":8},{\"m_Left\":0,"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":32}"), std::string::npos) << json;

    // Read back into an empty object: the same values as a binary round trip gives.
    MonoObject* read = NewFilled("WrapperFields", false);
    FromJson(json, read);
    MonoObject* binary = NewFilled("WrapperFields", false);
    Read(binary, Write(fields));
    EXPECT_EQ(DescribeWrapperFields(read), DescribeWrapperFields(binary));
    // The mask of bit 5 keeps its value (a form without the version would gain the high bits).
    EXPECT_EQ(CallInt(read, "MaskValue"), 32);
}

TEST_F(WrapperScriptFieldsTest, JSONReadsFollowTheMembersPresent)
{
    MonoObject* fields = NewFilled("WrapperFields", false);
    // Absent members leave null fields null.
    FromJson("{}", fields);
    EXPECT_EQ(FieldValue<MonoObject*>(fields, "curve"), nullptr);
    EXPECT_EQ(FieldValue<MonoObject*>(fields, "gradient"), nullptr);

    // A curve without "m_PreInfinity" keeps the default; keys without "inSlope" read 0; a member
    // that is not an object gives a default value in a new object.
    FromJson("{\"curve\": {\"m_Curve\": [{\"time\": 1, \"value\": \"2.5\", \"outSlope\": 3}], "
             "\"m_PostInfinity\": 0},"
             " \"offset\": 7, \"gradient\": {\"serializedVersion\": \"2\", \"key0\": {\"r\": 0.5}}}",
             fields);
    std::ostringstream out;
    Describe(out, FieldNative<AnimationCurve>(fields, "curve"));
    Describe(out, FieldNative<RectOffset>(fields, "offset"));
    const Gradient* gradient = FieldNative<Gradient>(fields, "gradient");
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(out.str(), "curve[1:2.5:0:3 2 0 4];offset[0 0 0 0];");
    EXPECT_EQ(gradient->GetKey(0).r, 0.5f);
    EXPECT_EQ(gradient->GetKey(0).g, 1.0f);
    EXPECT_EQ(gradient->GetKey(1).r, 1.0f);

    // "m_Curve": null empties the keys; a number is logged and keeps none.
    FromJson("{\"curve\": {\"m_Curve\": null}}", fields);
    EXPECT_EQ(FieldNative<AnimationCurve>(fields, "curve")->GetKeyCount(), 0);
    {
        LogCapture log;
        FromJson("{\"curve\": {\"m_Curve\": 5}, \"curves\": \"text\"}", fields);
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "Unexpected node type.");
        EXPECT_EQ(log.Entries()[1].message, "Unexpected node type.");
    }
    EXPECT_EQ(FieldNative<AnimationCurve>(fields, "curve")->GetKeyCount(), 0);
    ASSERT_NE(FieldValue<MonoArray*>(fields, "curves"), nullptr);
    EXPECT_EQ(GetArrayLength(FieldValue<MonoArray*>(fields, "curves")), 0u);
}

TEST_F(WrapperScriptFieldsTest, GradientKeyCountsAreValidatedOnEveryRead)
{
    struct Case
    {
        const char* member;
        int colorKeys;
        int alphaKeys;
        float key1Red;
    };
    // Version 1 data (no "serializedVersion") holds 8-bit components.
    const Case cases[] = {
        {"{\"serializedVersion\": \"2\", \"m_NumColorKeys\": 0, \"m_NumAlphaKeys\": 1}", 2, 2, 1.0f},
        {"{\"serializedVersion\": \"2\", \"m_NumColorKeys\": 12, \"m_NumAlphaKeys\": 255}", 8, 8, 1.0f},
        {"{\"key0\": {\"r\": 51, \"g\": 255, \"b\": 255, \"a\": 255}, \"key1\": {\"r\": 255, \"g\": 255, "
         "\"b\": 255, "
         "\"a\": 255}, \"m_NumColorKeys\": 2, \"m_NumAlphaKeys\": 2}",
         2, 2, 1.0f},
        {"{\"key0\": {\"r\": 51, \"g\": 255, \"b\": 255, \"a\": 255}, \"m_NumColorKeys\": 1}", 2, 2, 0.2f},
    };
    for (const Case& c : cases)
    {
        MonoObject* field = NewFilled("GradientField", false);
        LogCapture log;
        FromJson(std::string("{\"gradient\": ") + c.member + "}", field);
        const Gradient* gradient = FieldNative<Gradient>(field, "gradient");
        ASSERT_NE(gradient, nullptr) << c.member;
        EXPECT_EQ(gradient->GetNumColorKeys(), c.colorKeys) << c.member;
        EXPECT_EQ(gradient->GetNumAlphaKeys(), c.alphaKeys) << c.member;
        EXPECT_FLOAT_EQ(gradient->GetKey(1).r, c.key1Red) << c.member;
    }
    // The version-1 key of 51 reads as 0.2.
    MonoObject* field = NewFilled("GradientField", false);
    FromJson("{\"gradient\": {\"key0\": {\"r\": 51, \"g\": 0, \"b\": 255, \"a\": 255}}}", field);
    EXPECT_FLOAT_EQ(FieldNative<Gradient>(field, "gradient")->GetKey(0).r, 0.2f);

    // Binary data with one colour key reads as two: the second at 65535 taking the first's colour.
    MonoObject* stored = NewFilled("GradientField");
    TestBytes bytes = Write(stored);
    bytes[164] = 1;
    const float red = 0.25f;
    std::memcpy(bytes.data(), &red, sizeof(red));
    MonoObject* read = NewFilled("GradientField", false);
    Read(read, bytes);
    const Gradient* gradient = FieldNative<Gradient>(read, "gradient");
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetNumColorKeys(), 2);
    EXPECT_EQ(gradient->GetColorTime(1), 65535);
    EXPECT_EQ(gradient->GetKey(1).r, 0.25f);
    EXPECT_EQ(gradient->GetKey(1).a, 1.0f);
}

TEST_F(WrapperScriptFieldsTest, ObjectsWithoutANativeValueWriteDefaults)
{
    // A finalized wrapper has no native value: it is written as the default and never written to.
    MonoObject* field = NewFilled("CurveField", false);
    MonoObject* curve = NewScriptingObject(GetCommonScriptingClasses()->animationCurve);
    ASSERT_NE(curve, nullptr);
    SetField(field, "curve", curve);
    EXPECT_EQ(Write(field).size(), 16u);
    Read(field, Write(NewFilled("CurveField")));
    EXPECT_EQ(FieldValue<MonoObject*>(field, "curve"), curve);
    EXPECT_EQ(NativeOf<AnimationCurve>(curve), nullptr);
}
} // namespace
