// Script fields holding GUI styles, single and in arrays and lists: their stored forms through the
// stream, type-tree, remapping, safe-read and JSON visitors while the GUI module runs, and what the
// styles' managed side sees after each read (the style class's own constructor and after-read
// method behind them, the bindings installed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModuleInterface.h"
#include "Runtime/IMGUI/Tests/GUIStyleTestHelpers.h"
#include "Runtime/JSON/Tests/JSONScriptFieldTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Serialization/RemapScriptFields.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"

namespace
{
// The native form of StyleFields: the style, then the array and the list of styles.
struct StyleFieldsMirror
{
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(style, "style");
        transfer.Transfer(styles, "styles");
        transfer.Transfer(styleList, "styleList");
    }

    GUIStyle style;
    WrapperValueList<GUIStyle> styles;
    WrapperValueList<GUIStyle> styleList;
};

// Records the references it is asked for and answers from its table (the ID itself otherwise).
class RecordingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        seen.push_back(oldID);
        const auto found = replacements.find(oldID);
        return found != replacements.end() ? found->second : oldID;
    }
    std::map<InstanceID, InstanceID> replacements;
    std::vector<InstanceID> seen;
};

class GUIStyleScriptFieldsTest : public JSONScriptFieldsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        // What the GUI module's start does; the tables built next then carry the style row.
        CreateModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
        JSONScriptFieldsTest::SetUp();
    }
    void TearDown() override
    {
        CallTestsMethod("WrapperFields", "FinalizeDropped", {});
        JSONScriptFieldsTest::TearDown();
        ReleaseModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
        RebuildTables();
    }

    static void RebuildTables()
    {
        ResetScriptSerializationTables();
        CreateJSONTransferTables();
    }

    static GUIStyle* NativeOf(MonoObject* style)
    {
        return static_cast<GUIStyle*>(GetScriptingWrapperNativePointer(style));
    }
    static GUIStyle* FieldStyle(MonoObject* fields, const char* name = "style")
    {
        return NativeOf(FieldValue<MonoObject*>(fields, name));
    }
    static MonoArray* ListItems(MonoObject* fields)
    {
        MonoObject* list = FieldValue<MonoObject*>(fields, "styleList");
        return list != nullptr ? FieldValue<MonoArray*>(list, "_items") : nullptr;
    }
    static MonoObject* Element(MonoArray* array, int index)
    {
        return GetScriptingArrayObjectElement(array, index);
    }

    // The styles of a StyleFields instance as native values (a null one as the default style).
    static StyleFieldsMirror MirrorOf(MonoObject* fields)
    {
        StyleFieldsMirror mirror;
        CopyFromWrapper(FieldValue<MonoObject*>(fields, "style"), mirror.style);
        MonoArray* styles = FieldValue<MonoArray*>(fields, "styles");
        for (std::uint32_t i = 0; styles != nullptr && i < GetArrayLength(styles); ++i)
        {
            mirror.styles.items.emplace_back();
            CopyFromWrapper(Element(styles, static_cast<int>(i)), mirror.styles.items.back());
        }
        MonoObject* list = FieldValue<MonoObject*>(fields, "styleList");
        const std::int32_t listSize = list != nullptr ? FieldValue<std::int32_t>(list, "_size") : 0;
        for (std::int32_t i = 0; i < listSize; ++i)
        {
            mirror.styleList.items.emplace_back();
            CopyFromWrapper(Element(ListItems(fields), i), mirror.styleList.items.back());
        }
        return mirror;
    }

    // Every style of read that differs from expected, by member, empty when they are alike; a null
    // style where expected has one shows as "null".
    static std::string Differences(MonoObject* read, const StyleFieldsMirror& expected)
    {
        std::string out;
        auto compare = [&out](const std::string& where, MonoObject* style, const GUIStyle& want)
        {
            const GUIStyle* native = NativeOf(style);
            const std::string found = native == nullptr ? "null" : DescribeStyleDifferences(*native, want);
            if (!found.empty())
                out += where + ": " + found + "; ";
        };
        compare("style", FieldValue<MonoObject*>(read, "style"), expected.style);
        MonoArray* styles = FieldValue<MonoArray*>(read, "styles");
        if (styles == nullptr || GetArrayLength(styles) != expected.styles.items.size())
            out += "styles length; ";
        else
            for (std::size_t i = 0; i < expected.styles.items.size(); ++i)
                compare("styles " + std::to_string(i), Element(styles, static_cast<int>(i)),
                        expected.styles.items[i]);
        MonoObject* list = FieldValue<MonoObject*>(read, "styleList");
        if (list == nullptr || FieldValue<std::int32_t>(list, "_size") !=
                                   static_cast<std::int32_t>(expected.styleList.items.size()))
            out += "styleList length; ";
        else
            for (std::size_t i = 0; i < expected.styleList.items.size(); ++i)
                compare("styleList " + std::to_string(i), Element(ListItems(read), static_cast<int>(i)),
                        expected.styleList.items[i]);
        return out;
    }

    // Renames every style of a filled StyleFields natively, behind its managed side's back.
    static void RenameNatively(MonoObject* fields, const char* prefix)
    {
        FieldStyle(fields)->m_Name = core::string(prefix) + "style";
        NativeOf(Element(FieldValue<MonoArray*>(fields, "styles"), 0))->m_Name =
            core::string(prefix) + "first";
        NativeOf(Element(ListItems(fields), 1))->m_Name = core::string(prefix) + "second";
    }
};

TEST_F(GUIStyleScriptFieldsTest, ANullFieldWritesTheDefaultStyleAndStaysNull)
{
    MonoObject* field = NewFilled("StyleField");
    const TestBytes bytes = Write(field);
    GUIStyle defaultStyle;
    EXPECT_EQ(bytes.size(), 348u);
    EXPECT_EQ(bytes, WriteToBytes<StreamWriteTransfer>(defaultStyle));
    EXPECT_EQ(FieldValue<MonoObject*>(field, "style"), nullptr);
    EXPECT_EQ(
        ToJson(field).find("\"style\":{\"m_Name\":\"\",\"m_Normal\":{\"m_Background\":{\"instanceID\":0}"),
        1u)
        << ToJson(field);
    EXPECT_EQ(FieldValue<MonoObject*>(field, "style"), nullptr);
}

TEST_F(GUIStyleScriptFieldsTest, BinaryFormsAreTheNativeLayoutAndReadBackInBothByteOrders)
{
    MonoObject* stored = NewFilled("StyleFields");
    StyleFieldsMirror mirror = MirrorOf(stored);
    EXPECT_EQ(mirror.style.m_Name, core::string("button"));
    EXPECT_EQ(mirror.styles.items[0].m_Hover.m_TextColor.r, 0.125f);
    EXPECT_EQ(mirror.styleList.items[1].m_Margin.m_Top, 9);
    const TestBytes bytes = Write(stored);
    EXPECT_EQ(bytes, WriteToBytes<StreamWriteTransfer>(mirror));
    // The writer made no objects for the null elements.
    EXPECT_EQ(Element(FieldValue<MonoArray*>(stored, "styles"), 1), nullptr);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        MonoObject* read = NewFilled("StyleFields", false);
        const ReadResult result =
            bigEndian
                ? Read<SwappedStreamReadTransfer>(read, WriteToBytes<SwappedStreamWriteTransfer>(mirror))
                : Read(read, bytes);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(Differences(read, mirror), "");
        // The script sees the values through the states and offsets it asks for.
        EXPECT_EQ(CallString(read, "Describe"), CallString(stored, "Describe"));
        EXPECT_EQ(CallString(read, "Describe"), "button 12 True 1,0.5,0.25 0.5 3 -7");
    }
}

TEST_F(GUIStyleScriptFieldsTest, AStoredStyleCountBeyondTheDataIsRefused)
{
    MonoObject* stored = NewFilled("StyleFields");
    StyleFieldsMirror mirror = MirrorOf(stored);
    TestBytes bytes = Write(stored);
    // The array's count follows the first style.
    const std::size_t countOffset = WriteToBytes<StreamWriteTransfer>(mirror.style).size();
    for (std::int32_t count : {-1, 100000, 0x7FFFFFFF})
    {
        SCOPED_TRACE(count);
        std::memcpy(bytes.data() + countOffset, &count, sizeof(count));
        MonoObject* read = NewFilled("StyleFields", false);
        EXPECT_TRUE(Read(read, bytes).outOfBounds);
        EXPECT_EQ(DescribeStyleDifferences(*FieldStyle(read), mirror.style), "");
        MonoArray* styles = FieldValue<MonoArray*>(read, "styles");
        EXPECT_EQ(styles != nullptr ? GetArrayLength(styles) : 0u, 0u);
    }
}

TEST_F(GUIStyleScriptFieldsTest, AReadRewritesTheStylesInPlaceFromTheDefaultAndClearsTheClipOffset)
{
    MonoObject* stored = NewFilled("StyleFields");
    const StyleFieldsMirror mirror = MirrorOf(stored);
    const TestBytes bytes = Write(stored);

    MonoObject* read = NewFilled("StyleFields");
    MonoObject* style = FieldValue<MonoObject*>(read, "style");
    MonoArray* styles = FieldValue<MonoArray*>(read, "styles");
    MonoObject* first = Element(styles, 0);
    GUIStyle* native = NativeOf(style);
    native->m_ClipOffset = Vector2f(3.0f, 4.0f);
    native->m_FixedWidth = 99.0f;
    Read(read, bytes);
    // Same objects and native values; the whole style replaced, the clip offset with it.
    EXPECT_EQ(FieldValue<MonoObject*>(read, "style"), style);
    EXPECT_EQ(FieldValue<MonoArray*>(read, "styles"), styles);
    EXPECT_EQ(Element(styles, 0), first);
    EXPECT_EQ(NativeOf(style), native);
    EXPECT_EQ(native->m_ClipOffset.x, 0.0f);
    EXPECT_EQ(native->m_ClipOffset.y, 0.0f);
    EXPECT_EQ(native->m_FixedWidth, 0.0f);
    EXPECT_EQ(Differences(read, mirror), "");

    // Another element count gives a new array of new objects.
    FromJson("{\"styles\": [{\"m_FontSize\": 5}, {}, {}]}", read);
    MonoArray* replaced = FieldValue<MonoArray*>(read, "styles");
    ASSERT_NE(replaced, styles);
    ASSERT_EQ(GetArrayLength(replaced), 3u);
    EXPECT_NE(Element(replaced, 0), first);
    EXPECT_EQ(NativeOf(Element(replaced, 0))->m_FontSize, 5);
    EXPECT_EQ(NativeOf(Element(replaced, 0))->m_Name, core::string(""));
}

// Every read that fills a style tells it afterwards, once the field or the whole array holds it:
// the managed side drops the name it kept, so the script sees the name read. A style that was not
// told would still show the name it kept from before.
TEST_F(GUIStyleScriptFieldsTest, EveryReaderTellsTheStylesItFilled)
{
    enum ReadKind
    {
        kBinary,
        kSwapped,
        kSafeRead,
        kJSON
    };
    for (ReadKind kind : {kBinary, kSwapped, kSafeRead, kJSON})
    {
        SCOPED_TRACE(kind);
        MonoObject* source = NewFilled("StyleFields");
        RenameNatively(source, "read ");
        MonoObject* target = NewFilled("StyleFields");
        EXPECT_EQ(CallString(target, "Names"), "button,first,null,null,second");
        RenameNatively(target, "unseen ");
        EXPECT_EQ(CallString(target, "Names"), "button,first,null,null,second") << "the names are kept";
        switch (kind)
        {
        case kBinary:
            Read(target, Write(source));
            break;
        case kSwapped:
        {
            StyleFieldsMirror mirror = MirrorOf(source);
            Read<SwappedStreamReadTransfer>(target, WriteToBytes<SwappedStreamWriteTransfer>(mirror));
        }
        break;
        case kSafeRead:
            SafeReadFrom(source, target);
            break;
        case kJSON:
            FromJson(ToJson(source), target);
            break;
        }
        EXPECT_EQ(CallString(target, "Names"), "read style,read first,,,read second");
    }
}

TEST_F(GUIStyleScriptFieldsTest, AbsentDataNeitherMakesNorTellsAStyle)
{
    MonoObject* target = NewFilled("StyleFields");
    EXPECT_EQ(CallString(target, "Names"), "button,first,null,null,second");
    RenameNatively(target, "unseen ");
    FromJson("{}", target);
    SafeReadFrom(NewFilled("CurveField"), target);
    EXPECT_EQ(CallString(target, "Names"), "button,first,null,null,second");
    EXPECT_EQ(FieldStyle(target)->m_Name, core::string("unseen style"));

    MonoObject* empty = NewFilled("StyleFields", false);
    FromJson("{}", empty);
    SafeReadFrom(NewFilled("CurveField"), empty);
    EXPECT_EQ(FieldValue<MonoObject*>(empty, "style"), nullptr);
    EXPECT_EQ(FieldValue<MonoArray*>(empty, "styles"), nullptr);
    // (A null list field is given an empty list by the readers' list handling, absent data or not.)
    MonoObject* list = FieldValue<MonoObject*>(empty, "styleList");
    EXPECT_EQ(list != nullptr ? FieldValue<std::int32_t>(list, "_size") : 0, 0);
}

TEST_F(GUIStyleScriptFieldsTest, JSONRoundTripsAndReadsWhatTheMembersHold)
{
    MonoObject* stored = NewFilled("StyleFields");
    const std::string json = ToJson(stored);
    EXPECT_NE(json.find("\"style\":{\"m_Name\":\"button\","), std::string::npos) << json;
    EXPECT_NE(json.find("\"m_FontSize\":12,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"styles\":[{\"m_Name\":\"first\","), std::string::npos) << json;
    EXPECT_NE(json.find("\"styleList\":[{\"m_Name\":\"\","), std::string::npos) << json;
    MonoObject* read = NewFilled("StyleFields", false);
    FromJson(json, read);
    EXPECT_EQ(Differences(read, MirrorOf(stored)), "");

    // A member holding only the font size leaves word wrap at its default, off.
    MonoObject* fields = NewFilled("StyleFields");
    ASSERT_TRUE(FieldStyle(fields)->m_WordWrap);
    FromJson("{\"style\": {\"m_FontSize\": 14}}", fields);
    EXPECT_FALSE(FieldStyle(fields)->m_WordWrap);
    EXPECT_EQ(FieldStyle(fields)->m_FontSize, 14);
    EXPECT_EQ(FieldStyle(fields)->m_Name, core::string(""));
    EXPECT_EQ(CallString(fields, "Names").substr(0, 1), ",");

    // null or a member that is no object gives a default style, in a new object for a null field;
    // an array member that is neither array nor null is logged and leaves an empty array.
    MonoObject* nulls = NewFilled("StyleFields", false);
    LogCapture log;
    FromJson("{\"style\": null, \"styles\": 5, \"styleList\": [3, {\"m_Name\": \"b\"}]}", nulls);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unexpected node type.");
    const GUIStyle defaultStyle;
    ASSERT_NE(FieldStyle(nulls), nullptr);
    EXPECT_EQ(DescribeStyleDifferences(*FieldStyle(nulls), defaultStyle), "");
    ASSERT_NE(FieldValue<MonoArray*>(nulls, "styles"), nullptr);
    EXPECT_EQ(GetArrayLength(FieldValue<MonoArray*>(nulls, "styles")), 0u);
    EXPECT_EQ(CallString(nulls, "Names"), ",,b");
}

TEST_F(GUIStyleScriptFieldsTest, TypeTreesHoldTheNativeStyleNodesAndMakeNoObjects)
{
    MonoObject* fields = NewFilled("StyleFields", false);
    const std::vector<std::string> lines = DescribeTree(BuildTree(fields));
    StyleFieldsMirror mirror;
    TypeTree native;
    {
        TypeTreeBuilder builder(native, kNoTransferFlags, nullptr, 0);
        builder.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoMetaFlags);
        mirror.Transfer(builder);
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
    }
    EXPECT_EQ(lines, DescribeTree(native));
    for (const char* line : {"1 style : GUIStyle", "2 m_Name : string", "2 m_Normal : GUIStyleState",
                             "2 m_Overflow : RectOffset", "1 styles : vector", "2 Array : Array",
                             "3 data : GUIStyle", "1 styleList : vector"})
    {
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [line](const std::string& l) { return l.rfind(line, 0) == 0; }),
                  lines.end())
            << line;
    }
    EXPECT_EQ(FieldValue<MonoObject*>(fields, "style"), nullptr);
    EXPECT_EQ(FieldValue<MonoArray*>(fields, "styles"), nullptr);
}

TEST_F(GUIStyleScriptFieldsTest, ReferencesOnlyRemappingMapsBackgroundsAndFontsAndFillsNulls)
{
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        MonoObject* fields = NewFilled("StyleFields");
        FieldStyle(fields)->m_Normal.m_Background.m_InstanceID = 11;
        FieldStyle(fields)->m_Font.m_InstanceID = 12;
        GUIStyle* first = NativeOf(Element(FieldValue<MonoArray*>(fields, "styles"), 0));
        first->m_OnFocused.m_Background.m_InstanceID = 13;

        RecordingMapping mapping;
        mapping.replacements = {{11, 21}, {12, 22}, {13, 23}};
        PPtrRemapTransfer remapper(kNoTransferFlags, writeBack);
        remapper.SetIDMapping(&mapping);
        TransferScriptFieldsRemap(remapper, fields, mono_object_get_class(fields), nullptr);

        // Nine references a style (eight backgrounds, then the font), five styles.
        ASSERT_EQ(mapping.seen.size(), 45u);
        EXPECT_EQ(mapping.seen[0], 11);
        EXPECT_EQ(mapping.seen[8], 12);
        EXPECT_EQ(mapping.seen[9 + 7], 13);
        EXPECT_EQ(FieldStyle(fields)->m_Normal.m_Background.m_InstanceID, writeBack ? 21 : 11);
        EXPECT_EQ(FieldStyle(fields)->m_Font.m_InstanceID, writeBack ? 22 : 12);
        EXPECT_EQ(first->m_OnFocused.m_Background.m_InstanceID, writeBack ? 23 : 13);
        // Null elements received new default styles.
        const GUIStyle defaultStyle;
        for (MonoObject* filled :
             {Element(FieldValue<MonoArray*>(fields, "styles"), 1), Element(ListItems(fields), 0)})
        {
            ASSERT_NE(NativeOf(filled), nullptr);
            EXPECT_EQ(DescribeStyleDifferences(*NativeOf(filled), defaultStyle), "");
        }
    }
}

TEST_F(GUIStyleScriptFieldsTest, AClonedBehaviourGetsStylesOfItsOwn)
{
    GameObject* original = MakeGameObject("original");
    MonoClass* klass = TestClass("StyleBehaviour");
    ASSERT_NE(ScriptFor(klass), nullptr);
    MonoBehaviour* behaviour = AddScriptComponent(*original, klass);
    ASSERT_NE(behaviour, nullptr);
    MonoObject* instance = behaviour->GetInstance();
    Call(instance, "Fill");
    EXPECT_EQ(CallString(instance, "Describe"), "label 6 2 element 0.75 null");

    MonoBehaviour* copied = CloneScriptComponent(*original);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->GetInstance(), instance);
    // The null element comes back as a new default style.
    EXPECT_EQ(CallString(copied->GetInstance(), "Describe"), "label 6 2 element 0.75 ''");
    EXPECT_FALSE(CallBool(copied->GetInstance(), "SharesStylesWith", instance));
}

TEST_F(GUIStyleScriptFieldsTest, WithoutTheGUIModuleStyleFieldsAreNotTransferred)
{
    MonoObject* fields = NewFilled("StyleField");
    ASSERT_EQ(Write(fields).size(), 348u);
    ReleaseModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
    RebuildTables();
    EXPECT_EQ(Write(fields).size(), 0u);
    EXPECT_EQ(ToJson(fields), "{}");
    MonoObject* read = NewFilled("StyleField");
    FromJson("{\"style\": {\"m_FontSize\": 3}}", read);
    EXPECT_EQ(FieldValue<MonoObject*>(read, "style"), nullptr);

    CreateModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
    RebuildTables();
    EXPECT_EQ(Write(fields).size(), 348u);
}
} // namespace
