// Stored passes, render states and sub-programs through the real visitors: exact byte layouts,
// round trips in both byte orders and through the type tree and safe reader, the version-1 state
// conversion, and the pass name table resolved on read and rebuilt on write.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

int Property(const char* name)
{
    InitPropertyNameTable();
    return PropertyNameToID(name);
}

SerializedSubProgram::VectorParameter Vector(const char* name, int index)
{
    SerializedSubProgram::VectorParameter parameter;
    parameter.m_Name = name;
    parameter.m_Index = index;
    parameter.m_ArraySize = 0;
    parameter.m_Type = 0;
    parameter.m_Dim = 4;
    return parameter;
}

// A pass using every stored list: two vertex variants sharing names, a fragment variant with a
// constant buffer, and a geometry variant whose slot bit is clear.
SerializedPass FullPass()
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_Name = "FORWARD";
    pass.m_ProgramMask = 0x6;
    pass.m_HasInstancingVariant = true;
    pass.m_State.m_Name = "state";
    pass.m_State.zTest.val = 4.0f;
    pass.m_State.culling.name.index = Property("_Cull");
    pass.m_State.rtBlend[3].colMask.val = 7.0f;
    pass.m_State.fogColor.y.val = 0.5f;
    pass.m_State.fogColor.name.index = Property("_FogTint");
    pass.m_State.fogMode = 2;
    pass.m_State.gpuProgramID = 9;
    pass.m_State.m_LOD = 300;
    pass.m_State.lighting = true;
    pass.m_State.rtSeparateBlend = true;
    pass.m_State.m_Tags.tags.push_back({ShaderTagNameToID("Queue"), ShaderTagNameToID("Transparent")});
    pass.m_Tags.tags.push_back({kShaderTagLightMode, ShaderTagNameToID("FORWARDBASE")});

    for (int variant = 0; variant < 2; ++variant)
    {
        SerializedSubProgram& program = *pass.m_Programs[1].m_SubPrograms.emplace_back();
        program.m_BlobIndex = static_cast<std::uint32_t>(variant * 2);
        program.m_GpuProgramType = -1;
        program.m_ShaderHardwareTier = 1 + variant;
        program.m_Channels.Bind(0, 12);
        program.m_Channels.Bind(3, 14);
        program.m_VectorParams.push_back(Vector("_Color", 16 * variant));
        SerializedSubProgram::MatrixParameter matrix;
        matrix.m_Name = "moxel_MatrixVP";
        matrix.m_RowCount = 4;
        program.m_MatrixParams.push_back(matrix);
        program.AddTextureParam("_MainTex", 0, 2, 2);
        program.AddUAVParam("_Out", 1, 3);
        program.AddBufferParam("_Data", 2);
        program.AddConstantBufferBinding("PerDraw", 1);
        program.AddSamplerParam(5, 7);
        program.m_KeywordSet.Enable(RegisterShaderKeyword(core::string("KW_PASS_B")));
        if (variant == 1)
            program.m_KeywordSet.Enable(RegisterShaderKeyword(core::string("KW_PASS_A")));
    }
    SerializedSubProgram& fragment = *pass.m_Programs[2].m_SubPrograms.emplace_back();
    fragment.AddConstantBuffer("PerDraw", 144);
    fragment.AddMatrixParam("moxel_ObjectToWorld", 0, 0, 0, 4);
    fragment.AddVectorParam("_LightColor0", 128, 0, 0, 3);
    SerializedSubProgram& unused = *pass.m_Programs[3].m_SubPrograms.emplace_back();
    unused.AddVectorParam("_NeverNumbered", 0, 0, 0, 4);
    return pass;
}

TEST(SerializedPass, EveryTransferGivesTheSameBytesBack)
{
    SerializedPass source = FullPass();
    const TestBytes bytes = WriteToBytes(source);
    StoredForm big;
    MakeStoredForm(source, big, true);
    StoredForm tree;
    MakeStoredForm(source, tree);
    EXPECT_EQ(tree.bytes, bytes);
    EXPECT_NE(big.bytes, bytes);

    SerializedPass native;
    const TestReadResult nativeRead = ReadFromBytes(native, bytes);
    EXPECT_EQ(nativeRead.consumed, bytes.size());
    EXPECT_FALSE(nativeRead.outOfBounds);
    SerializedPass swapped;
    const TestReadResult swappedRead = ReadFromBytes<SwappedStreamReadTransfer>(swapped, big.bytes);
    EXPECT_EQ(swappedRead.consumed, big.bytes.size());
    SerializedPass safe;
    const SafeReadOutcome safeRead = SafeReadFromStoredForm(safe, tree.tree, tree.bytes);
    EXPECT_TRUE(safeRead.begun);
    EXPECT_FALSE(safeRead.failed);

    for (SerializedPass* read : {&native, &swapped, &safe})
    {
        EXPECT_EQ(WriteToBytes(*read), bytes);
        EXPECT_EQ(read->m_Name, core::string("FORWARD"));
        EXPECT_TRUE(read->m_HasInstancingVariant);
        EXPECT_EQ(read->m_State.culling.name.index, Property("_Cull"));
        EXPECT_EQ(read->m_State.zTest.name.index, -1);
        EXPECT_EQ(read->m_State.rtBlend[3].colMask.val, 7.0f);
        EXPECT_EQ(read->m_State.fogColor.name.index, Property("_FogTint"));
        EXPECT_EQ(read->m_State.gpuProgramID, 9);
        EXPECT_TRUE(read->m_State.rtSeparateBlend);
        ASSERT_EQ(read->m_Programs[1].m_SubPrograms.size(), 2u);
        const SerializedSubProgram& second = read->m_Programs[1].m_SubPrograms[1];
        EXPECT_EQ(second.m_GpuProgramType, -1);
        EXPECT_EQ(second.m_ShaderHardwareTier, 2);
        EXPECT_EQ(second.m_BlobIndex, 2u);
        ASSERT_EQ(second.m_Channels.m_Channels.size(), 2u);
        EXPECT_EQ(second.m_Channels.m_Channels[1].source, 3);
        EXPECT_EQ(second.m_Channels.m_Channels[1].target, 14);
        EXPECT_EQ(second.m_Channels.m_SourceMap, 0x9u);
        EXPECT_EQ(second.m_VectorParams[0].m_Name, core::string("_Color"));
        EXPECT_EQ(second.m_VectorParams[0].m_Index, 16);
        EXPECT_EQ(second.m_TextureParams[0].m_SamplerIndex, 2);
        EXPECT_EQ(second.m_UAVParams[0].m_OriginalIndex, 3);
        EXPECT_EQ(second.m_Samplers[0].bindPoint, 7);
        EXPECT_TRUE(second.m_KeywordSet.IsEnabled(RegisterShaderKeyword(core::string("KW_PASS_A"))));
        EXPECT_TRUE(second.m_KeywordSet.IsEnabled(RegisterShaderKeyword(core::string("KW_PASS_B"))));
        const SerializedSubProgram& fragment = read->m_Programs[2].m_SubPrograms[0];
        ASSERT_EQ(fragment.m_ConstantBuffers.size(), 1u);
        EXPECT_EQ(fragment.m_ConstantBuffers[0].m_Name, core::string("PerDraw"));
        EXPECT_EQ(fragment.m_ConstantBuffers[0].m_Size, 144);
        EXPECT_EQ(fragment.m_ConstantBuffers[0].m_VectorParams[0].m_Name, core::string("_LightColor0"));
        // The geometry slot's bit is clear: its names were never numbered, so they stay unknown.
        EXPECT_EQ(read->m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_Name, core::string(""));
        ASSERT_EQ(read->m_Tags.tags.size(), 1u);
        EXPECT_EQ(read->m_Tags.tags[0].second, ShaderTagNameToID("FORWARDBASE"));
    }
}

TEST(SerializedPass, NameTableNumbersNamesInOrderOfFirstUse)
{
    SerializedPass pass = FullPass();
    const int keywordA = RegisterShaderKeyword(core::string("KW_PASS_A"));
    const int keywordB = RegisterShaderKeyword(core::string("KW_PASS_B"));
    ASSERT_TRUE(pass.RebuildNameIndices());
    // First vertex variant: its parameters in list order, then its keyword.
    const char* expected[] = {"_Color",  "moxel_MatrixVP", "_MainTex", "_Out",
                              "PerDraw", "_Data",          "KW_PASS_B"};
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_EQ(pass.m_NameIndices.count(core::string(expected[i])), 1u) << expected[i];
        EXPECT_EQ(pass.m_NameIndices[core::string(expected[i])], i) << expected[i];
    }
    // The second variant shares every name; only its other keyword is new.
    EXPECT_EQ(pass.m_NameIndices[core::string("KW_PASS_A")], 7);
    // A constant buffer's vectors are numbered before its matrices.
    EXPECT_EQ(pass.m_NameIndices[core::string("_LightColor0")], 8);
    EXPECT_EQ(pass.m_NameIndices[core::string("moxel_ObjectToWorld")], 9);
    EXPECT_EQ(pass.m_NameIndices.size(), 10u);
    EXPECT_EQ(pass.m_NameIndices.count(core::string("_NeverNumbered")), 0u);
    EXPECT_EQ(pass.m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, -1);

    const SerializedSubProgram& second = pass.m_Programs[1].m_SubPrograms[1];
    EXPECT_EQ(second.m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(second.m_ConstantBufferBindings[0].m_NameIndex, 4);
    // Keywords follow the global keyword order, not the order of their names.
    ASSERT_EQ(second.m_KeywordIndices.size(), 2u);
    EXPECT_EQ(second.m_KeywordIndices[0], keywordB < keywordA ? 6 : 7);
    EXPECT_EQ(second.m_KeywordIndices[1], keywordB < keywordA ? 7 : 6);
    const SerializedSubProgram& fragment = pass.m_Programs[2].m_SubPrograms[0];
    EXPECT_EQ(fragment.m_ConstantBuffers[0].m_NameIndex, 4);
    EXPECT_EQ(fragment.m_ConstantBuffers[0].m_MatrixParams[0].m_NameIndex, 9);
}

TEST(SerializedPass, ReadResolvesIndicesAndLeavesUnknownOnesAlone)
{
    const int keyword = RegisterShaderKeyword(core::string("KW_PASS_READ"));
    SerializedPass source;
    source.m_ProgramMask = 0x2;
    SerializedSubProgram& program = *source.m_Programs[1].m_SubPrograms.emplace_back();
    program.m_VectorParams.push_back(Vector("", 0));
    program.AddMatrixParam("", 0, 0, 0, 4);
    program.AddTextureParam("", 0, -1, 2);

    struct Case
    {
        std::vector<std::pair<std::string, int>> table;
        int vectorIndex, matrixIndex, textureIndex;
        std::vector<std::uint16_t> keywords;
        const char* vectorName;
        const char* matrixName;
        const char* textureName;
        bool keywordSet;
    };
    const Case cases[] = {
        // Two names stored with one index: the first in byte order keeps it; 9 is missing.
        {{{"_B", 3}, {"_A", 3}, {"KW_PASS_READ", 5}}, 3, 9, -1, {5, 6}, "_A", "", "", true},
        // An empty table changes no name and leaves no keyword.
        {{}, 0, 1, 2, {0}, "", "", "", false},
        // A name stored twice keeps its first index; -1 keeps the name.
        {{{"_X", 3}, {"_X", 7}}, 3, 7, -1, {}, "_X", "", "", false},
    };
    for (const Case& test : cases)
    {
        SerializedPass pass = source;
        pass.m_NameIndices.clear();
        // Build the stored bytes by hand from a written copy: the table first, then the rest.
        TestBytes written = WriteToBytes(pass);
        StreamBytes oldTable;
        oldTable.I32(1).Str("").I32(0);
        TestBytes rest(written.begin() + oldTable.Bytes().size(), written.end());
        StreamBytes table;
        table.I32(static_cast<std::int32_t>(test.table.size()));
        for (const auto& entry : test.table)
            table.Str(entry.first).I32(entry.second);
        TestBytes bytes = table.Bytes();
        bytes.insert(bytes.end(), rest.begin(), rest.end());

        SerializedPass read;
        ASSERT_EQ(ReadFromBytes(read, bytes).consumed, bytes.size());
        SerializedSubProgram& readProgram = read.m_Programs[1].m_SubPrograms[0];
        // Indices and keywords straight into the read record, then resolved again.
        readProgram.m_VectorParams[0].m_NameIndex = test.vectorIndex;
        readProgram.m_MatrixParams[0].m_NameIndex = test.matrixIndex;
        readProgram.m_TextureParams[0].m_NameIndex = test.textureIndex;
        readProgram.m_TextureParams[0].m_Name = "";
        readProgram.m_KeywordIndices.clear();
        for (const std::uint16_t index : test.keywords)
            readProgram.m_KeywordIndices.push_back(index);
        readProgram.m_VectorParams[0].m_Name = "";
        readProgram.m_MatrixParams[0].m_Name = "";
        readProgram.m_KeywordSet.Enable(keyword); // resolving clears what the set held before
        read.ResolveNamesAndKeywords();
        EXPECT_EQ(readProgram.m_VectorParams[0].m_Name, core::string(test.vectorName));
        EXPECT_EQ(readProgram.m_MatrixParams[0].m_Name, core::string(test.matrixName));
        EXPECT_EQ(readProgram.m_TextureParams[0].m_Name, core::string(test.textureName));
        EXPECT_EQ(readProgram.m_KeywordSet.IsEnabled(keyword), test.keywordSet);
        ShaderKeywordSet others = readProgram.m_KeywordSet;
        others.Disable(keyword);
        EXPECT_EQ(others, ShaderKeywordSet());
    }
}

TEST(SerializedSubProgram, StoredLayoutAndSignExtendedBytes)
{
    SerializedSubProgram program;
    program.m_BlobIndex = 5;
    program.m_Channels.Bind(1, 2);
    for (std::uint16_t index : {3, 4, 5})
        program.m_KeywordIndices.push_back(index);
    program.m_GpuProgramType = 0x1FF; // only the low byte is stored, and kept sign-extended
    program.m_VectorParams.push_back(Vector("", 16));
    program.m_VectorParams[0].m_NameIndex = 2;
    program.AddConstantBuffer("", 16);
    program.m_ConstantBuffers[0].m_NameIndex = 1;
    program.AddSamplerParam(3, 7);
    program.AddSamplerParam(4, 8);

    const TestBytes expected = StreamBytes()
                                   .U32(5)
                                   .I32(1)
                                   .U8(1)
                                   .U8(2)
                                   .Align()
                                   .U32(0x2)
                                   .I32(3)
                                   .U16(3)
                                   .U16(4)
                                   .U16(5)
                                   .Align()
                                   .U8(3)
                                   .U8(0xFF)
                                   .Align()
                                   .I32(1)
                                   .I32(2)
                                   .I32(16)
                                   .I32(0)
                                   .U8(0)
                                   .U8(4)
                                   .Align()
                                   .I32(0)
                                   .I32(0)
                                   .I32(0)
                                   .I32(1)
                                   .I32(1)
                                   .I32(0)
                                   .I32(0)
                                   .I32(16)
                                   .I32(0)
                                   .I32(0)
                                   .I32(2)
                                   .U32(3)
                                   .I32(7)
                                   .U32(4)
                                   .I32(8)
                                   .Bytes();
    EXPECT_EQ(WriteToBytes(program), expected);
    EXPECT_EQ(program.m_GpuProgramType, -1);

    SerializedSubProgram read;
    ASSERT_EQ(ReadFromBytes(read, expected).consumed, expected.size());
    EXPECT_EQ(read.m_GpuProgramType, -1);
    EXPECT_EQ(read.m_ShaderHardwareTier, 3);
    ASSERT_EQ(read.m_KeywordIndices.size(), 3u);
    EXPECT_EQ(read.m_KeywordIndices[2], 5);
    EXPECT_EQ(read.m_Channels.m_SourceMap, 0x2u);
    EXPECT_EQ(read.m_Samplers[1].sampler, 4u);
    EXPECT_EQ(WriteToBytes(read), expected);
}

TEST(SerializedShaderState, NamesAreStoredAsTextAndNoNameAsNoninit)
{
    SerializedShaderState state;
    state.rtBlend[0].srcBlend.name.index = Property("_SrcMd");
    const TestBytes bytes = WriteToBytes(state);
    // The state's name, then rtBlend0's first value: six characters take 16 bytes, none 20.
    const TestBytes head =
        StreamBytes().Str("").U32(Bits(1.0f)).Str("_SrcMd").U32(Bits(0.0f)).Str("<noninit>").Bytes();
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(TestBytes(bytes.begin(), bytes.begin() + head.size()), head);

    SerializedShaderState read;
    read.rtBlend[0].destBlend.name.index = 3;
    ASSERT_EQ(ReadFromBytes(read, bytes).consumed, bytes.size());
    EXPECT_EQ(read.rtBlend[0].srcBlend.name.index, Property("_SrcMd"));
    EXPECT_EQ(read.rtBlend[0].destBlend.name.index, -1);
    EXPECT_EQ(read.gpuProgramID, -1);
}

// A render state as stored before targets had blend states of their own.
struct OldFloatValue
{
    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(val, "val");
        transfer.Transfer(name, "name");
    }
    float val = 0.0f;
    core::string name{"<noninit>"};
};

struct OldState
{
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(values[0], "srcBlend");
        transfer.Transfer(values[1], "destBlend");
        transfer.Transfer(values[2], "srcBlendAlpha");
        transfer.Transfer(values[3], "destBlendAlpha");
        transfer.Transfer(values[4], "blendOp");
        transfer.Transfer(values[5], "blendOpAlpha");
        transfer.Transfer(values[6], "colMask");
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        transfer.Align();
        transfer.Transfer(zTest, "zTest");
    }
    core::string m_Name{"old"};
    OldFloatValue values[7];
    bool rtSeparateBlend = true;
    OldFloatValue zTest;
};

TEST(SerializedShaderState, VersionOneStateTakesItsBlendIntoTheFirstTarget)
{
    OldState old;
    old.values[0].val = 5.0f;
    old.values[0].name = "_OldSrc";
    old.values[6].val = 14.0f;
    old.zTest.val = 2.0f;
    StoredForm stored;
    MakeStoredForm(old, stored);

    SerializedShaderState state;
    const SafeReadOutcome outcome = SafeReadFromStoredForm(state, stored.tree, stored.bytes);
    EXPECT_TRUE(outcome.begun);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(state.m_Name, core::string("old"));
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].srcBlend.name.index, Property("_OldSrc"));
    EXPECT_EQ(state.rtBlend[0].destBlend.name.index, -1);
    EXPECT_EQ(state.rtBlend[0].colMask.val, 14.0f);
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.rtBlend[1].srcBlend.val, 1.0f);
    EXPECT_EQ(state.rtBlend[1].srcBlendAlpha.val, 1.0f);
    EXPECT_EQ(state.rtBlend[1].colMask.val, 15.0f);
    EXPECT_EQ(state.zTest.val, 2.0f);
    EXPECT_EQ(state.fogMode, 0);
    EXPECT_EQ(state.gpuProgramID, -1);
    EXPECT_EQ(state.m_LOD, 0);
}

TEST(SerializedTagMapTest, PairsAreWrittenInNameOrder)
{
    SerializedPass pass;
    pass.m_Tags.tags.push_back({ShaderTagNameToID("RenderType"), ShaderTagNameToID("Opaque")});
    pass.m_Tags.tags.push_back({kShaderTagQueue, ShaderTagNameToID("Transparent")});
    const TestBytes bytes = WriteToBytes(pass);
    const TestBytes tail =
        StreamBytes().I32(2).Str("QUEUE").Str("Transparent").Str("RenderType").Str("Opaque").Bytes();
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(TestBytes(bytes.end() - tail.size(), bytes.end()), tail);
    SerializedPass read;
    ReadFromBytes(read, bytes);
    EXPECT_EQ(FindShaderTagValue(read.m_Tags.tags, kShaderTagQueue), ShaderTagNameToID("Transparent"));
    EXPECT_EQ(read.m_Tags.tags.size(), 2u);
}

TEST(SerializedPass, EmptyProgramsAreFiveZeroCountsAndHugeCountsStopTheRead)
{
    SerializedPass pass;
    TestBytes bytes = WriteToBytes(pass);
    SerializedPass read;
    EXPECT_EQ(ReadFromBytes(read, bytes).consumed, bytes.size());
    // Make the vertex program claim two billion variants: the reader refuses the count.
    const TestBytes tail =
        StreamBytes().I32(0).I32(0).I32(0).I32(0).I32(0).U8(0).Align().Str("").Str("").Str("").I32(0).Bytes();
    ASSERT_GE(bytes.size(), tail.size());
    ASSERT_EQ(TestBytes(bytes.end() - tail.size(), bytes.end()), tail);
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + bytes.size() - tail.size(), &huge, 4);
    SerializedPass corrupt;
    EXPECT_TRUE(ReadFromBytes(corrupt, bytes).outOfBounds);
    EXPECT_TRUE(corrupt.m_Programs[1].m_SubPrograms.empty());
}
} // namespace
