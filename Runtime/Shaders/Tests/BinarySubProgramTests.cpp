#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/Tests/BinaryRecordWriter.h"

namespace
{
struct ProgramDeleter
{
    void operator()(SerializedSubProgram* program) const { MOXEL_DELETE(program, kMemShader); }
};
typedef std::unique_ptr<SerializedSubProgram, ProgramDeleter> ProgramPtr;

ProgramPtr Read(const std::vector<std::uint8_t>& bytes, size_t size)
{
    return ProgramPtr(ReadBinarySubProgram(bytes.data(), bytes.data() + size));
}

ProgramPtr Read(const BinaryRecordWriter& record)
{
    return Read(record.Bytes(), record.Size());
}

void Member(BinaryRecordWriter& record, const char* name, std::uint32_t type, std::uint32_t rows,
            std::uint32_t dimension, std::uint32_t matrix, std::uint32_t arraySize, std::uint32_t index)
{
    record.Name(name).Word(type).Word(rows).Word(dimension).Word(matrix).Word(arraySize).Word(index);
}

// A record using every section: keywords (one repeated), unpadded code, a rebound target, three
// parameter blocks and every resource kind plus an unknown one, then trailing bytes.
BinaryRecordWriter FullRecord()
{
    BinaryRecordWriter record;
    record.Header(25);
    record.Word(3).Name("DIRECTIONAL").Name("KW_BINARY_RECORD").Name("DIRECTIONAL");
    record.Word(5).Raw("abcde", 5).Pad();
    record.Word(0x100u); // source mask, ORed in after the bindings
    record.Word(4).Word(0).Word(12).Word(1).Word(13).Word(3).Word(14).Word(4).Word(13);
    record.Word(3);
    record.Name("$Globals").Word(0).Word(2);
    Member(record, "_Color", 0, 1, 4, 0, 0, 16);
    Member(record, "moxel_MatrixVP", 0, 4, 9, 1, 0, 0);
    record.Name("PerDraw").Word(144).Word(2);
    Member(record, "moxel_ObjectToWorld", 0, 4, 4, 1, 0, 0);
    Member(record, "_LightColor0", 0, 1, 3, 0, 2, 128);
    record.Name("Other").Word(16).Word(1);
    Member(record, "_Tint", 1, 1, 2, 0, 0, 0);
    record.Word(8);
    record.Name("_MainTex").Word(0).Word(0).Word((3u << 8) | 4u);
    record.Name("_Unknown").Word(7).Word(9).Word(9);
    record.Name("_Second").Word(0).Word(1).Word(0xFFFFFF02u);
    record.Name("PerDraw").Word(1).Word(1).Word(0);
    record.Name("_Buffer").Word(2).Word(2).Word(0);
    record.Name("_Output").Word(3).Word(3).Word(5);
    record.Name("sampler_MainTex").Word(4).Word(5).Word(2);
    record.Name(std::string("_Cut\0Here", 9)).Word(0).Word(6).Word(0xFFFFFF03u);
    record.Word(0xDEADBEEF); // past the last resource: ignored
    return record;
}

TEST(BinarySubProgramTest, AFullRecordFillsEverySection)
{
    const BinaryRecordWriter record = FullRecord();
    EXPECT_EQ(GetBinarySubProgramType(record.Bytes().data(), record.Bytes().data() + record.Size()), 25u);
    ProgramPtr program = Read(record);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->m_GpuProgramType, 25);
    EXPECT_EQ(program->m_ShaderHardwareTier, 3);
    EXPECT_EQ(program->m_BlobIndex, 0xFFFFFFFFu);
    ASSERT_EQ(program->m_ProgramCode.size(), 5u);
    EXPECT_EQ(std::memcmp(program->m_ProgramCode.data(), "abcde", 5), 0);

    ShaderKeywordSet keywords;
    keywords.Enable(RegisterShaderKeyword(core::string("DIRECTIONAL", kMemTempAlloc)));
    keywords.Enable(RegisterShaderKeyword(core::string("KW_BINARY_RECORD", kMemTempAlloc)));
    EXPECT_TRUE(program->m_KeywordSet == keywords);

    // Target 13 was bound twice: the later source replaced the earlier, whose bit stays.
    const ParserBindChannels& channels = program->m_Channels;
    ASSERT_EQ(channels.m_Channels.size(), 3u);
    EXPECT_EQ(channels.m_Channels[0].source, 0);
    EXPECT_EQ(channels.m_Channels[0].target, 12);
    EXPECT_EQ(channels.m_Channels[1].source, 4);
    EXPECT_EQ(channels.m_Channels[1].target, 13);
    EXPECT_EQ(channels.m_Channels[2].source, 3);
    EXPECT_EQ(channels.m_Channels[2].target, 14);
    EXPECT_EQ(channels.m_SourceMap, 0x100u | 0x1Bu);

    // Block 0's members are the program's own; a vector keeps its dimension, a matrix its rows.
    ASSERT_EQ(program->m_VectorParams.size(), 1u);
    EXPECT_EQ(program->m_VectorParams[0].m_Name, core::string("_Color"));
    EXPECT_EQ(program->m_VectorParams[0].m_NameIndex, -1);
    EXPECT_EQ(program->m_VectorParams[0].m_Index, 16);
    EXPECT_EQ(program->m_VectorParams[0].m_Dim, 4);
    ASSERT_EQ(program->m_MatrixParams.size(), 1u);
    EXPECT_EQ(program->m_MatrixParams[0].m_Name, core::string("moxel_MatrixVP"));
    EXPECT_EQ(program->m_MatrixParams[0].m_RowCount, 4);
    ASSERT_EQ(program->m_ConstantBuffers.size(), 2u);
    const SerializedSubProgram::ConstantBuffer& perDraw = program->m_ConstantBuffers[0];
    EXPECT_EQ(perDraw.m_Name, core::string("PerDraw"));
    EXPECT_EQ(perDraw.m_Size, 144);
    ASSERT_EQ(perDraw.m_MatrixParams.size(), 1u);
    EXPECT_EQ(perDraw.m_MatrixParams[0].m_Name, core::string("moxel_ObjectToWorld"));
    ASSERT_EQ(perDraw.m_VectorParams.size(), 1u);
    EXPECT_EQ(perDraw.m_VectorParams[0].m_ArraySize, 2);
    EXPECT_EQ(perDraw.m_VectorParams[0].m_Index, 128);
    EXPECT_EQ(perDraw.m_VectorParams[0].m_Dim, 3);
    const SerializedSubProgram::ConstantBuffer& other = program->m_ConstantBuffers[1];
    EXPECT_EQ(other.m_Name, core::string("Other"));
    ASSERT_EQ(other.m_VectorParams.size(), 1u);
    EXPECT_EQ(other.m_VectorParams[0].m_Type, 1);

    // Textures in data order around the skipped kind; the sampler field all ones is none.
    ASSERT_EQ(program->m_TextureParams.size(), 3u);
    EXPECT_EQ(program->m_TextureParams[0].m_Name, core::string("_MainTex"));
    EXPECT_EQ(program->m_TextureParams[0].m_SamplerIndex, 3);
    EXPECT_EQ(program->m_TextureParams[0].m_Dim, 4);
    EXPECT_EQ(program->m_TextureParams[1].m_Name, core::string("_Second"));
    EXPECT_EQ(program->m_TextureParams[1].m_SamplerIndex, -1);
    EXPECT_EQ(program->m_TextureParams[1].m_Dim, 2);
    EXPECT_EQ(program->m_TextureParams[2].m_Name, core::string("_Cut")) << "names end at a zero byte";
    ASSERT_EQ(program->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(program->m_ConstantBufferBindings[0].m_Index, 1);
    ASSERT_EQ(program->m_BufferParams.size(), 1u);
    EXPECT_EQ(program->m_BufferParams[0].m_Name, core::string("_Buffer"));
    ASSERT_EQ(program->m_UAVParams.size(), 1u);
    EXPECT_EQ(program->m_UAVParams[0].m_Index, 3);
    EXPECT_EQ(program->m_UAVParams[0].m_OriginalIndex, 5);
    ASSERT_EQ(program->m_Samplers.size(), 1u);
    EXPECT_EQ(program->m_Samplers[0].sampler, 2u);
    EXPECT_EQ(program->m_Samplers[0].bindPoint, 5);
}

TEST(BinarySubProgramTest, ARecordCutShortAnywhereGivesNothing)
{
    const BinaryRecordWriter record = FullRecord();
    // Every cut before the end of the last resource (the trailing word is not part of it).
    const size_t complete = record.Size() - 4;
    ASSERT_NE(Read(record.Bytes(), complete), nullptr);
    for (size_t cut = 0; cut < complete; ++cut)
        EXPECT_EQ(Read(record.Bytes(), cut), nullptr) << "cut at " << cut;
}

TEST(BinarySubProgramTest, LengthsAndTagsFromTheDataAreChecked)
{
    const auto withKeyword = [](std::uint32_t length)
    {
        BinaryRecordWriter record;
        record.Header(6).Word(1).Word(length).Raw("ABCD", 4);
        record.Word(0).Word(0).Word(0).Word(0).Word(0).Word(0);
        return record;
    };
    const auto withCode = [](std::uint32_t length, size_t present)
    {
        BinaryRecordWriter record;
        record.Header(6).Word(0).Word(length);
        const std::vector<std::uint8_t> code(present, 0x55);
        record.Raw(code.data(), code.size());
        return record;
    };
    const struct
    {
        const char* what;
        BinaryRecordWriter record;
        bool readable;
    } cases[] = {
        {"a name of the bytes present", withKeyword(4), true},
        {"a name longer than the record", withKeyword(400), false},
        {"a name length that wraps when padded", withKeyword(0xFFFFFFFDu), false},
        {"a name length of all ones", withKeyword(0xFFFFFFFFu), false},
        {"code of the bytes present, then nothing for the source mask", withCode(8, 8), false},
        {"code longer than the record", withCode(9, 8), false},
        {"code with a wrapping length", withCode(0xFFFFFFFFu, 8), false},
        {"a huge keyword count with no names", BinaryRecordWriter().Header(6).Word(0xFFFFFFFFu), false},
        {"a wrong version tag", BinaryRecordWriter().Word(201609011u).Word(6).Word(0).Word(0).Word(0).Word(0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.record) != nullptr, c.readable) << c.what;

    // The type is given only for data starting with the tag and holding the type word.
    const BinaryRecordWriter header = BinaryRecordWriter().Header(25);
    const std::uint8_t* begin = header.Bytes().data();
    EXPECT_EQ(GetBinarySubProgramType(begin, begin + 8), 25u);
    EXPECT_EQ(GetBinarySubProgramType(begin, begin + 7), 0u);
    EXPECT_EQ(GetBinarySubProgramType(begin, begin + 3), 0u);
    const BinaryRecordWriter wrong = BinaryRecordWriter().Word(7).Word(25);
    EXPECT_EQ(GetBinarySubProgramType(wrong.Bytes().data(), wrong.Bytes().data() + 8), 0u);
}

TEST(BinarySubProgramTest, AnEmptyRecordKeepsOnlyTypeCodeAndMask)
{
    BinaryRecordWriter record;
    record.Header(6).Word(0).Word(3).Raw("xyz", 3).Pad().Word(0xBu).Word(0).Word(0).Word(0);
    ProgramPtr program = Read(record);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->m_GpuProgramType, 6);
    EXPECT_EQ(program->m_ProgramCode.size(), 3u);
    EXPECT_EQ(program->m_Channels.m_SourceMap, 0xBu);
    EXPECT_TRUE(program->m_Channels.m_Channels.empty());
    EXPECT_TRUE(program->m_VectorParams.empty());
    EXPECT_TRUE(program->m_ConstantBuffers.empty());
    EXPECT_TRUE(program->m_KeywordSet == ShaderKeywordSet());
}

TEST(ParserBindChannelsTest, OneBindingPerTargetAndTheMaskOnlyGrows)
{
    ParserBindChannels channels;
    channels.Bind(3, 5);
    channels.Bind(4, 5);
    ASSERT_EQ(channels.m_Channels.size(), 1u);
    EXPECT_EQ(channels.m_Channels[0].source, 4);
    EXPECT_EQ(channels.m_SourceMap, (1u << 3) | (1u << 4));

    channels.Bind(2, -1);
    EXPECT_EQ(channels.m_Channels.size(), 1u) << "target -1 only records the source";
    EXPECT_EQ(channels.m_SourceMap & (1u << 2), 1u << 2);

    channels.Bind(33, 7);
    EXPECT_EQ(channels.m_SourceMap & (1u << 1), 1u << 1) << "sources wrap at 32";

    const std::uint32_t before = channels.m_SourceMap;
    channels.Bind(-1, 12);
    channels.Bind(-2147483647 - 1, -1);
    EXPECT_EQ(channels.m_SourceMap, before) << "a negative source sets no bit";
    EXPECT_EQ(channels.m_Channels.size(), 3u);
}
} // namespace
