// The shader asset: its stored form through the real visitors, building the form with defaults,
// queues and fallbacks, unsupported shaders, the error shader from the built-in resources file,
// the tag and keyword tables, and the program blob a read keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/PropertyNameText.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/Tests/BinaryRecordWriter.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"

using namespace shadertest;

namespace
{
class ShaderAssetTest : public ShaderTest
{
};

TEST_F(ShaderAssetTest, EmptyStoredFormTakesTwentyEightBytes)
{
    Shader* shader =
        static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_NE(shader, nullptr);
    // Name, the empty stored form, five empty blob arrays, no dependencies, the baked flag.
    const TestBytes expected = StreamBytes()
                                   .Str("")
                                   .I32(0)
                                   .I32(0)
                                   .Str("")
                                   .Str("")
                                   .Str("")
                                   .I32(0)
                                   .U8(0)
                                   .Align()
                                   .I32(0)
                                   .I32(0)
                                   .I32(0)
                                   .I32(0)
                                   .I32(0)
                                   .I32(0)
                                   .U8(0)
                                   .Align()
                                   .Bytes();
    EXPECT_EQ(WriteObjectStream(*shader), expected);
    EXPECT_EQ(expected.size(), 4u + 28u + 20u + 4u + 4u);
}

TEST_F(ShaderAssetTest, StoredFormRoundTripsInBothByteOrdersAndBuildsOnAwake)
{
    Shader* source =
        static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_NE(source, nullptr);
    SerializedProperty color = Property("_Color", kSerializedPropColor, 1.0f, 0.5f, 0.25f, 1.0f);
    color.m_Attributes.push_back(core::string("HDR"));
    color.m_Attributes.push_back(core::string("Gamma"));
    FillParsedForm(*source->GetParsedForm(), "Custom/RoundTrip",
                   {color, Property("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")},
                   {SubShader(300, "Transparent+1"), SubShader(100)}, "");
    source->SetBaked(true);

    const TestBytes bytes = WriteObjectStream(*source);
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        Shader* read =
            static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
        ASSERT_NE(read, nullptr);
        TestReadResult result;
        if (swapped)
        {
            // The same stream with every scalar reversed, built by reading the native one back out.
            StreamBytes big(true);
            big.Str("").I32(2);
            big.Str("_Color").Str("_Color").I32(2).Str("HDR").Str("Gamma").I32(0).U32(0);
            for (float v : {1.0f, 0.5f, 0.25f, 1.0f})
            {
                std::uint32_t bitsValue;
                std::memcpy(&bitsValue, &v, 4);
                big.U32(bitsValue);
            }
            big.Str("").I32(1);
            big.Str("_MainTex")
                .Str("_MainTex")
                .I32(0)
                .I32(4)
                .U32(0)
                .U32(0)
                .U32(0)
                .U32(0)
                .U32(0)
                .Str("white")
                .I32(2);
            big.I32(2);
            big.I32(0).I32(1).Str("QUEUE").Str("Transparent+1").I32(300);
            big.I32(0).I32(0).I32(100);
            big.Str("Custom/RoundTrip").Str("").Str("").I32(0).U8(0).Align();
            big.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).U8(1).Align();
            result = ReadObjectStream<SwappedStreamReadTransfer>(*read, big.Bytes());
            EXPECT_EQ(result.consumed, big.Bytes().size());
        }
        else
        {
            result = ReadObjectStream(*read, bytes);
            EXPECT_EQ(result.consumed, bytes.size());
        }
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_TRUE(read->IsBaked());
        ASSERT_NE(read->GetParsedForm(), nullptr);
        const SerializedShader& form = *read->GetParsedForm();
        ASSERT_EQ(form.m_PropInfo.m_Props.size(), 2u);
        EXPECT_EQ(form.m_PropInfo.m_Props[0].m_Attributes.size(), 2u);
        EXPECT_EQ(form.m_PropInfo.m_Props[1].m_DefTexture.m_DefaultName, core::string("white"));
        ASSERT_EQ(form.m_SubShaders.size(), 2u);
        EXPECT_EQ(form.m_SubShaders[0].m_LOD, 300);

        read->AwakeFromLoad(0);
        EXPECT_EQ(read->GetParsedForm(), nullptr);
        EXPECT_EQ(read->GetShaderName(), core::string("Custom/RoundTrip"));
        if (swapped)
        {
            // The hand-made stream's sub-shaders have no passes: nothing can draw.
            EXPECT_FALSE(read->IsSupported());
            continue;
        }
        EXPECT_TRUE(read->IsSupported());
        EXPECT_EQ(read->GetRenderQueue(), 3001);
        const RuntimeShader* runtime = read->GetRuntimeShader();
        ASSERT_NE(runtime, nullptr);
        ASSERT_EQ(runtime->m_SubShaders.size(), 2u);
        EXPECT_EQ(runtime->GetSubShader(1).m_RenderQueue, -1);
        const ShaderPropertyStore& defaults = runtime->m_DefaultProperties;
        const int colorIndex = defaults.Find(PropertyID("_Color"), kShaderPropVector);
        ASSERT_GE(colorIndex, 0);
        EXPECT_TRUE(defaults.IsColorAt(colorIndex));
        EXPECT_EQ(defaults.GetVectorAt(colorIndex).y, 0.5f);
        const int record = defaults.FindTextureRecord(PropertyID("_MainTex"));
        ASSERT_GE(record, 0);
        EXPECT_EQ(defaults.GetTextureRecord(record).defaultName, PropertyID("white"));
        EXPECT_EQ(defaults.GetTextureRecord(record).declaredDimension, 2);
        DeleteObject(read);
    }
}

TEST_F(ShaderAssetTest, TypeTreeNamesTheStoredFields)
{
    Shader* shader = MakeShader("Any", {}, {SubShader(0)});
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*shader, tree));
    const std::string text = DescribeTypeTree(tree);
    // Lists pad after their last element inside the array (the align flag 0x4000 on "Array").
    for (const char* line :
         {"  m_ParsedForm:SerializedShader:", "    m_PropInfo:SerializedProperties:",
          "    m_SubShaders:vector:32768:-1\n      Array:Array:49152:", "          m_Tags:SerializedTagMap:",
          "            m_DefTexture:SerializedTextureProperty:",
          "    m_DisableNoSubshadersMessage:bool:16384:1",
          "  compressedBlob:vector:32768:-1\n    Array:Array:16384:-1\n      size:int:0:4\n      "
          "data:UInt8:0:1",
          "  m_Dependencies:vector:32768:-1\n    Array:Array:16384:-1\n      size:int:0:4\n      "
          "data:PPtr<Shader>:0:12",
          "  m_ShaderIsBaked:bool:16384:1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(ShaderAssetTest, StoredPassesAreReadWithTheFieldsAfterThem)
{
    Shader* source =
        static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_NE(source, nullptr);
    SerializedSubShader subShader = SubShaderOf(200, {});
    SerializedPass& pass = *subShader.m_Passes.emplace_back();
    pass.m_Name = "MAIN";
    pass.m_ProgramMask = 0x6;
    SerializedSubProgram& vertex = *pass.m_Programs[1].m_SubPrograms.emplace_back();
    vertex.m_BlobIndex = 0;
    vertex.AddTextureParam("_MainTex", 0, 0, 2);
    pass.m_Programs[2].m_SubPrograms.emplace_back()->m_BlobIndex = 1;
    FillParsedForm(*source->GetParsedForm(), "Custom/WithPass", {}, {subShader}, "");
    source->SetBaked(true);
    const TestBytes bytes = WriteObjectStream(*source);

    Shader* read = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    const TestReadResult result = ReadObjectStream(*read, bytes);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_TRUE(read->IsBaked());
    ASSERT_NE(read->GetParsedForm(), nullptr);
    const SerializedShader& form = *read->GetParsedForm();
    EXPECT_EQ(form.m_Name, core::string("Custom/WithPass"));
    ASSERT_EQ(form.m_SubShaders.size(), 1u);
    ASSERT_EQ(form.m_SubShaders[0].m_Passes.size(), 1u);
    const SerializedPass& readPass = form.m_SubShaders[0].m_Passes[0];
    EXPECT_EQ(readPass.m_Name, core::string("MAIN"));
    ASSERT_EQ(readPass.m_Programs[1].m_SubPrograms.size(), 1u);
    EXPECT_EQ(readPass.m_Programs[1].m_SubPrograms[0].m_TextureParams[0].m_Name, core::string("_MainTex"));
    EXPECT_EQ(readPass.m_Programs[2].m_SubPrograms[0].m_BlobIndex, 1u);
    EXPECT_EQ(WriteObjectStream(*read), bytes);
    // No blob holds the entries the variants name: the pass gets no programs and the only
    // sub-shader goes, so the shader falls back to the error form.
    LogCapture log;
    read->AwakeFromLoad(0);
    EXPECT_FALSE(read->IsSupported());
    EXPECT_TRUE(Heard(log, "has no vertex shader"));
}

TEST_F(ShaderAssetTest, ShaderWithoutSubShadersIsUnsupported)
{
    LogCapture log;
    Shader* shader =
        MakeShader("Nothing/Here", {Property("_Glossiness", kSerializedPropRange, 0.5f, 0, 1)}, {});
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), GetErrorRuntimeShader());
    EXPECT_EQ(shader->GetRenderQueue(), kDefaultRenderQueue);
    EXPECT_TRUE(Heard(log, "Unsupported: 'Nothing/Here' - Setting to default shader."));
}

TEST_F(ShaderAssetTest, FallbackSubShadersJoinAndMissingOnesAreReported)
{
    Shader* base = MakeShader("Base/Lit", {}, {SubShader(200, "AlphaTest")});
    Mapper().AddShader(*base);
    LogCapture log;
    Shader* withFallback = MakeShader("Top", {}, {}, "Base/Lit");
    ASSERT_TRUE(withFallback->IsSupported());
    ASSERT_EQ(withFallback->GetRuntimeShader()->m_SubShaders.size(), 1u);
    EXPECT_EQ(withFallback->GetRenderQueue(), 2450);
    ASSERT_EQ(withFallback->GetDependencies().size(), 1u);
    EXPECT_EQ(withFallback->GetDependencies()[0].GetInstanceID(), base->GetInstanceID());

    Shader* orphan = MakeShader("Orphan", {}, {SubShader(0)}, "Does/Not/Exist");
    EXPECT_TRUE(orphan->IsSupported());
    EXPECT_TRUE(Heard(log, "Shader 'Orphan': fallback shader 'Does/Not/Exist' not found"));
}

TEST_F(ShaderAssetTest, FallbackCycleEndsAsNotFound)
{
    // A names B, B names A: B's build meets A while A builds and must not recurse.
    Shader* a = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    Shader* b = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    FillParsedForm(*a->GetParsedForm(), "Cycle/A", {}, {SubShader(0)}, "Cycle/B");
    FillParsedForm(*b->GetParsedForm(), "Cycle/B", {}, {SubShader(0)}, "Cycle/A");
    a->SetName("Cycle/A");
    b->SetName("Cycle/B");
    a->SetNeedsParsing();
    b->SetNeedsParsing();
    Mapper().AddShader(*a);
    Mapper().AddShader(*b);
    LogCapture log;
    a->EnsureRuntimeShader();
    EXPECT_TRUE(Heard(log, "Shader 'Cycle/B': fallback shader 'Cycle/A' not found"));
    ASSERT_NE(a->GetRuntimeShader(), nullptr);
    EXPECT_EQ(a->GetRuntimeShader()->m_SubShaders.size(), 2u);
    EXPECT_EQ(b->GetRuntimeShader()->m_SubShaders.size(), 1u);
}

TEST_F(ShaderAssetTest, ErrorShaderComesFromTheBuiltinResourcesAndIsItselfUnsupported)
{
    EXPECT_EQ(GetErrorShader(), nullptr) << "no table yet: no shader, no message";
    InstallErrorShader({Property("_Color", kSerializedPropColor, 1, 0, 1, 1)});
    Shader* error = GetErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(GetErrorShader(), error);
    EXPECT_EQ(GetLoadedErrorShader(), error);
    EXPECT_EQ(error->GetShaderName(), core::string("Hidden/InternalErrorShader"));
    ASSERT_NE(GetErrorRuntimeShader(), nullptr);
    EXPECT_FALSE(error->IsSupported());

    // Unsupported shaders made now share its form.
    Shader* unsupported = MakeShader("Bad", {}, {});
    EXPECT_EQ(unsupported->GetRuntimeShader(), GetErrorRuntimeShader());

    // The error shader owns the shared form: when it goes, the others let go of it.
    GetBuiltinResourceManager()->DestroyAllResources();
    EXPECT_EQ(GetLoadedErrorShader(), nullptr);
    EXPECT_EQ(GetErrorRuntimeShader(), nullptr);
    EXPECT_EQ(unsupported->GetRuntimeShader(), nullptr);
    EXPECT_FALSE(unsupported->IsSupported());
}

struct QueueCase
{
    const char* text;
    bool parses;
    int queue;
};

TEST(RenderQueueParse, NamesOffsetsAndRefusals)
{
    const QueueCase cases[] = {
        {"Transparent+1", true, 3001},
        {"geometry-10", true, 1990},
        {"Overlay 5", true, 4005},
        {"AlphaTest+1abc", true, 2451},
        {"BACKGROUND", true, 1000},
        {"Geometry+", false, 0},
        {"Geometry+x", false, 0},
        {"2500", false, 0},
        {"Opaque", false, 0},
        {"", false, 0},
        {"Overlay+99999999999", true, 2147483647},
    };
    for (const QueueCase& c : cases)
    {
        int queue = -7;
        EXPECT_EQ(ParseRenderQueue(core::string(c.text), queue), c.parses) << c.text;
        EXPECT_EQ(queue, c.parses ? c.queue : -7) << c.text;
    }
}

TEST(ShaderTagTable, WellKnownIdsAndCaseFolding)
{
    EXPECT_EQ(ShaderTagNameToID(core::string("LIGHTMODE")), kShaderTagLightMode);
    EXPECT_EQ(ShaderTagNameToID(core::string("queue")), kShaderTagQueue);
    EXPECT_EQ(ShaderTagNameToID(core::string("ForwardBase")), 22 - 3);
    EXPECT_EQ(ShaderTagNameToID(core::string("vertex")), kShaderTagVertex);
    EXPECT_EQ(ShaderTagNameToID(core::string("")), 0);
    EXPECT_EQ(ShaderTagIDToName(kShaderTagRenderType), core::string("RenderType"));
    EXPECT_EQ(ShaderTagIDToName(0), core::string(""));
    EXPECT_EQ(ShaderTagIDToName(1 << 28), core::string("<unknown tag>"));
    const int fresh = ShaderTagNameToID(core::string("MyOwnTag"));
    EXPECT_EQ(ShaderTagNameToID(core::string("MYOWNTAG")), fresh);
    EXPECT_EQ(ShaderTagIDToName(fresh), core::string("MyOwnTag"));
}

TEST(ShaderKeywordSetTest, StringFormsListNamesInIndexOrder)
{
    const int first = RegisterShaderKeyword(core::string("KW_TEST_FIRST"));
    const int second = RegisterShaderKeyword(core::string("KW_TEST_SECOND"));
    ASSERT_LT(first, second);
    ShaderKeywordSet set;
    set.FromString(core::string("  KW_TEST_SECOND KW_TEST_FIRST  KW_TEST_SECOND "));
    EXPECT_TRUE(set.IsEnabled(first));
    EXPECT_TRUE(set.IsEnabled(second));
    core::string text;
    set.ToString(text);
    EXPECT_EQ(text, core::string("KW_TEST_FIRST KW_TEST_SECOND"));
    dynamic_array<core::string> names;
    set.GetNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], core::string("KW_TEST_SECOND"));
    EXPECT_EQ(RegisterShaderKeyword(core::string("KW_TEST_FIRST")), first);
}
} // namespace

namespace
{
// A read shader keeps only the decoded block of the running device (none in tests: the Null
// device takes the first block), finds its entries by index, writes no blob, and drops the blob
// when its form is built.
TEST_F(ShaderAssetTest, ReadingKeepsTheDevicesDecodedBlobUntilTheFormIsBuilt)
{
    if (!testtools::HasTool("lz4"))
        GTEST_SKIP() << "the lz4 tool is not installed";
    const std::vector<std::uint8_t> entry(40, 0x5A);
    const std::vector<std::uint8_t> decoded = MakeDecodedBlob({entry, {}});
    testtools::Bytes block;
    ASSERT_TRUE(testtools::MakeLZ4BlockWithTool(testtools::Bytes(decoded.begin(), decoded.end()), block));

    StreamBytes stream;
    stream.Str("").I32(0).I32(0).Str("Custom/Blob").Str("").Str("").I32(0).U8(0).Align();
    // platforms, offsets, compressed and decoded lengths (the second block is garbage), blob.
    stream.I32(2).U32(15).U32(18);
    stream.I32(2).U32(0).U32(static_cast<std::uint32_t>(block.size()));
    stream.I32(2).U32(static_cast<std::uint32_t>(block.size())).U32(4);
    stream.I32(2).U32(static_cast<std::uint32_t>(decoded.size())).U32(64);
    stream.I32(static_cast<std::int32_t>(block.size() + 4));
    for (std::uint8_t byte : block)
        stream.U8(byte);
    stream.U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).Align();
    stream.I32(0).U8(0).Align();

    Shader* shader =
        static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_NE(shader, nullptr);
    LogCapture log;
    const TestReadResult result = ReadObjectStream(*shader, stream.Bytes());
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.consumed, stream.Bytes().size());
    EXPECT_TRUE(log.Entries().empty());

    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(shader->GetBlobEntry(0, &data, &length));
    ASSERT_EQ(length, 40u);
    EXPECT_EQ(std::memcmp(data, entry.data(), entry.size()), 0);
    ASSERT_TRUE(shader->GetBlobEntry(1, &data, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(shader->GetBlobEntry(2, &data, &length));

    // Written back, the shader carries five empty blob arrays.
    const TestBytes written = WriteObjectStream(*shader);
    const TestBytes tail = StreamBytes().I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).U8(0).Align().Bytes();
    ASSERT_GE(written.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), written.end() - static_cast<long>(tail.size())));

    shader->AwakeFromLoad(0);
    EXPECT_FALSE(shader->GetBlobEntry(0, &data, &length));
    EXPECT_EQ(data, nullptr);
}
} // namespace
