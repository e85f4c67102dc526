#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUIStyleTestHelpers.h"
#include "Runtime/JSON/JSONReadTransfer.h"
#include "Runtime/JSON/JSONWriteTransfer.h"
#include "Runtime/JSON/Tests/RunPython.h"

namespace
{
std::string WriteStyle(GUIStyle& style)
{
    JSONWriteTransfer writer(0);
    writer.Transfer(style, "s");
    core::string out;
    writer.OutputToString(out, false);
    return std::string(out.c_str(), out.size());
}

void ReadStyle(const std::string& text, GUIStyle& style)
{
    std::string buffer = text;
    JSONReadTransfer reader(buffer.data(), 0, kMemDefault, true);
    ASSERT_FALSE(reader.GetParseResult().IsError()) << text;
    reader.Transfer(style, "s");
}

TEST(GUIStyleJSON, WritesTheMembersInOrderWithReferencesAsInstanceIDs)
{
    GUIStyle style = MakeDistinctStyle();
    const std::string json = WriteStyle(style);
    // Python's json module reads our text; it keeps member order.
    const std::string python =
        RunPython("import json,sys\n"
                  "s = json.load(sys.stdin)[\"s\"]\n"
                  "print(\",\".join(s.keys()))\n"
                  "print(s[\"m_Name\"], s[\"m_Normal\"], s[\"m_OnFocused\"][\"m_Background\"])\n"
                  "print(s[\"m_Overflow\"], s[\"m_Font\"], s[\"m_FontSize\"], s[\"m_FontStyle\"],"
                  " s[\"m_Alignment\"], s[\"m_WordWrap\"], s[\"m_RichText\"])\n"
                  "print(s[\"m_TextClipping\"], s[\"m_ImagePosition\"], s[\"m_ContentOffset\"],"
                  " s[\"m_FixedWidth\"], s[\"m_FixedHeight\"], s[\"m_StretchWidth\"],"
                  " s[\"m_StretchHeight\"])\n",
                  json);
    EXPECT_EQ(
        python,
        "m_Name,m_Normal,m_Hover,m_Active,m_Focused,m_OnNormal,m_OnHover,m_OnActive,m_OnFocused,m_Border,"
        "m_Margin,m_Padding,m_Overflow,m_Font,m_FontSize,m_FontStyle,m_Alignment,m_WordWrap,m_RichText,"
        "m_TextClipping,m_ImagePosition,m_ContentOffset,m_FixedWidth,m_FixedHeight,m_StretchWidth,"
        "m_StretchHeight\n"
        "box {'m_Background': {'instanceID': 10}, 'm_TextColor': {'r': 0.0, 'g': 0.5, 'b': 0.25, 'a': 0.75}} "
        "{'instanceID': 17}\n"
        "{'m_Left': 4, 'm_Right': -5, 'm_Top': 12, 'm_Bottom': 103} {'instanceID': -7} 18 2 4 True False\n"
        "1 3 {'x': 1.5, 'y': -2.25} 64.0 0.5 False True\n")
        << json;
}

TEST(GUIStyleJSON, ARoundTripGivesAnEqualStyleAndLeavesTheClipOffset)
{
    GUIStyle style = MakeDistinctStyle();
    GUIStyle read;
    read.m_ClipOffset = Vector2f(3.0f, 4.0f);
    ReadStyle(WriteStyle(style), read);
    GUIStyle expected = MakeDistinctStyle();
    expected.m_ClipOffset = Vector2f(3.0f, 4.0f);
    EXPECT_EQ(DescribeStyleDifferences(read, expected), "");
}

struct LenientCase
{
    const char* members;
    std::function<void(GUIStyle&)> expect;
};

TEST(GUIStyleJSON, MembersOfOtherKindsAreConvertedLenientlyAndAbsentOnesKeepTheirValues)
{
    const LenientCase cases[] = {
        {"\"m_WordWrap\":\"TRUE\"", [](GUIStyle& s) { s.m_WordWrap = true; }},
        {"\"m_RichText\":\"yes\",\"m_StretchWidth\":null",
         [](GUIStyle& s) { s.m_RichText = s.m_StretchWidth = false; }},
        {"\"m_StretchHeight\":2,\"m_RichText\":0",
         [](GUIStyle& s) { s.m_StretchHeight = true, s.m_RichText = false; }},
        {"\"m_FontSize\":\"14px\"", [](GUIStyle& s) { s.m_FontSize = 14; }},
        {"\"m_FixedWidth\":\"1.5e3\"", [](GUIStyle& s) { s.m_FixedWidth = 1.5f; }},
        {"\"m_Name\":7", [](GUIStyle& s) { s.m_Name = core::string("7"); }},
        {"\"m_Name\":2.5", [](GUIStyle& s) { s.m_Name = core::string("2.500000"); }},
        {"\"m_Name\":true", [](GUIStyle& s) { s.m_Name = core::string("true"); }},
        {"\"m_Name\":[1]", [](GUIStyle& s) { s.m_Name = core::string(); }},
        {"\"m_Font\":{}", [](GUIStyle& s) { s.m_Font.m_InstanceID = 0; }},
        {"\"m_Font\":12", [](GUIStyle& s) { s.m_Font.m_InstanceID = 0; }},
        {"\"m_Font\":{\"instanceID\":\"31\"}", [](GUIStyle& s) { s.m_Font.m_InstanceID = 31; }},
        // A state or an offset given as another kind keeps its members; a reference in it is none.
        {"\"m_Hover\":5,\"m_Margin\":\"x\"", [](GUIStyle&) {}},
        {"\"m_Hover\":{\"m_TextColor\":{\"g\":\"0.375\"}}",
         [](GUIStyle& s) { s.m_Hover.m_TextColor.g = 0.375f; }},
        {"\"m_Hover\":{\"m_Background\":null}", [](GUIStyle& s) { s.m_Hover.m_Background.m_InstanceID = 0; }},
        {"\"m_ContentOffset\":{\"y\":8}", [](GUIStyle& s) { s.m_ContentOffset.y = 8.0f; }},
        {"", [](GUIStyle&) {}},
    };
    for (const LenientCase& c : cases)
    {
        SCOPED_TRACE(c.members);
        GUIStyle read = MakeDistinctStyle();
        ReadStyle(std::string("{\"s\":{") + c.members + "}}", read);
        GUIStyle expected = MakeDistinctStyle();
        c.expect(expected);
        EXPECT_EQ(DescribeStyleDifferences(read, expected), "");
    }
}
} // namespace
