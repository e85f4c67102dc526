#include "Tools/DataWriter/BuiltinShaders/ShaderBlobWriter.h"

#include <lz4hc.h>

#include "Runtime/Shaders/BinarySubProgram.h"

namespace
{
class RecordBytes
{
public:
    void Word(std::uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    void Int(std::int32_t value) { Word(static_cast<std::uint32_t>(value)); }
    // Length, bytes, zero padding to 4.
    void Bytes(const void* data, std::size_t size)
    {
        Word(static_cast<std::uint32_t>(size));
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }
    void Name(const std::string& text) { Bytes(text.data(), text.size()); }
    std::vector<std::uint8_t>& Result() { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};
} // namespace

std::vector<std::uint8_t> WriteBinaryProgramRecord(const BinaryProgramRecord& record)
{
    RecordBytes out;
    out.Word(kBinarySubProgramVersion);
    out.Word(record.programType);
    for (int reserved = 0; reserved < 4; ++reserved)
        out.Word(0);
    out.Word(static_cast<std::uint32_t>(record.keywords.size()));
    for (const std::string& keyword : record.keywords)
        out.Name(keyword);
    out.Bytes(record.code.data(), record.code.size());
    out.Word(record.sourceMask);
    out.Word(static_cast<std::uint32_t>(record.bindings.size()));
    for (const auto& binding : record.bindings)
    {
        out.Int(binding.first);
        out.Int(binding.second);
    }
    out.Word(static_cast<std::uint32_t>(record.blocks.size()));
    for (const BinaryProgramBlock& block : record.blocks)
    {
        out.Name(block.name);
        out.Int(block.size);
        out.Word(static_cast<std::uint32_t>(block.members.size()));
        for (const BinaryProgramMember& member : block.members)
        {
            out.Name(member.name);
            for (std::int32_t word : {member.type, member.rows, member.dimension, member.matrix ? 1 : 0,
                                      member.arraySize, member.offset})
                out.Int(word);
        }
    }
    out.Word(static_cast<std::uint32_t>(record.resources.size()));
    for (const BinaryProgramResource& resource : record.resources)
    {
        out.Name(resource.name);
        out.Word(resource.kind);
        out.Int(resource.index);
        out.Word(resource.extra);
    }
    return std::move(out.Result());
}

std::vector<std::uint8_t> WriteShaderBlobBlock(const std::vector<BinaryProgramRecord>& records)
{
    std::vector<std::vector<std::uint8_t>> entries;
    for (const BinaryProgramRecord& record : records)
        entries.push_back(WriteBinaryProgramRecord(record));
    RecordBytes table;
    table.Word(static_cast<std::uint32_t>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 8 * entries.size());
    for (const std::vector<std::uint8_t>& entry : entries)
    {
        table.Word(offset);
        table.Word(static_cast<std::uint32_t>(entry.size()));
        offset += static_cast<std::uint32_t>(entry.size());
    }
    std::vector<std::uint8_t> block = std::move(table.Result());
    for (const std::vector<std::uint8_t>& entry : entries)
        block.insert(block.end(), entry.begin(), entry.end());
    return block;
}

bool CompressShaderBlob(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& blocks,
                        CompressedShaderBlob& out)
{
    CompressedShaderBlob blob;
    for (const auto& [platform, decoded] : blocks)
    {
        const int bound = LZ4_compressBound(static_cast<int>(decoded.size()));
        const std::size_t offset = blob.compressedBlob.size();
        if (bound <= 0 || !blob.compressedBlob.resize(offset + static_cast<std::size_t>(bound)))
            return false;
        const int written =
            LZ4_compress_HC(reinterpret_cast<const char*>(decoded.data()),
                            reinterpret_cast<char*>(blob.compressedBlob.data() + offset),
                            static_cast<int>(decoded.size()), bound, LZ4HC_CLEVEL_MAX);
        if (written <= 0)
            return false;
        blob.compressedBlob.resize(offset + static_cast<std::size_t>(written));
        blob.platforms.push_back(platform);
        blob.offsets.push_back(static_cast<std::uint32_t>(offset));
        blob.compressedLengths.push_back(static_cast<std::uint32_t>(written));
        blob.decompressedLengths.push_back(static_cast<std::uint32_t>(decoded.size()));
    }
    out = std::move(blob);
    return true;
}
