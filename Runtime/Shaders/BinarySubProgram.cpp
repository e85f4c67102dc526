#include "Runtime/Shaders/BinarySubProgram.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/SerializedSubProgram.h"

namespace
{
enum BinaryResourceKind : std::uint32_t
{
    kResourceTexture = 0,
    kResourceConstantBuffer = 1,
    kResourceBuffer = 2,
    kResourceUAV = 3,
    kResourceSampler = 4,
};

class BinaryCursor
{
public:
    BinaryCursor(const std::uint8_t* begin, const std::uint8_t* end) : m_Cursor(begin), m_End(end) {}

    size_t Remaining() const { return static_cast<size_t>(m_End - m_Cursor); }

    // Words need not be aligned in the entry: copied, never read through a cast.
    bool ReadUInt32(std::uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        std::memcpy(&out, m_Cursor, 4);
        m_Cursor += 4;
        return true;
    }

    bool ReadInt32(std::int32_t& out)
    {
        std::uint32_t word = 0;
        if (!ReadUInt32(word))
            return false;
        out = static_cast<std::int32_t>(word);
        return true;
    }

    // Length word, bytes, padding to 4. The length is checked against what remains before any
    // rounding, so a length near 2^32 cannot wrap into a short copy.
    bool ReadString(core::string& out)
    {
        std::uint32_t length = 0;
        if (!ReadUInt32(length))
            return false;
        const std::uint64_t padded = (static_cast<std::uint64_t>(length) + 3u) & ~std::uint64_t(3);
        if (padded > Remaining())
        {
            m_Cursor -= 4;
            return false;
        }
        out.assign(reinterpret_cast<const char*>(m_Cursor), length);
        m_Cursor += padded;
        return true;
    }

    // The code bytes, then the padding skipped without passing the end.
    bool ReadBytes(dynamic_array<std::uint8_t>& out)
    {
        std::uint32_t length = 0;
        if (!ReadUInt32(length))
            return false;
        if (length > Remaining() || !out.resize(length))
            return false;
        if (length != 0)
            std::memcpy(out.data(), m_Cursor, length);
        const size_t padded = (static_cast<size_t>(length) + 3u) & ~size_t(3);
        m_Cursor += padded < Remaining() ? padded : Remaining();
        return true;
    }

    bool Skip(size_t words)
    {
        if (Remaining() / 4 < words)
            return false;
        m_Cursor += words * 4;
        return true;
    }

private:
    const std::uint8_t* m_Cursor;
    const std::uint8_t* m_End;
};

bool ReadKeywords(BinaryCursor& cursor, SerializedSubProgram& program, core::string& name)
{
    std::uint32_t count = 0;
    if (!cursor.ReadUInt32(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (!cursor.ReadString(name))
            return false;
        // Cut at a zero byte, as every name of the record is.
        program.m_KeywordSet.Enable(RegisterShaderKeyword(core::string(name.c_str(), kMemTempAlloc)));
    }
    return true;
}

bool ReadBindings(BinaryCursor& cursor, SerializedSubProgram& program)
{
    std::uint32_t sourceMask = 0;
    std::uint32_t count = 0;
    if (!cursor.ReadUInt32(sourceMask) || !cursor.ReadUInt32(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::int32_t source = 0;
        std::int32_t target = 0;
        if (!cursor.ReadInt32(source) || !cursor.ReadInt32(target))
            return false;
        program.m_Channels.Bind(source, target);
    }
    program.m_Channels.m_SourceMap |= sourceMask;
    return true;
}

bool ReadParameterBlocks(BinaryCursor& cursor, SerializedSubProgram& program, core::string& name)
{
    std::uint32_t blocks = 0;
    if (!cursor.ReadUInt32(blocks))
        return false;
    for (std::uint32_t block = 0; block < blocks; ++block)
    {
        std::int32_t size = 0;
        std::uint32_t members = 0;
        if (!cursor.ReadString(name) || !cursor.ReadInt32(size))
            return false;
        // Block 0 holds the values outside any constant buffer: they stay the program's own.
        if (block != 0)
            program.AddConstantBuffer(name.c_str(), size);
        if (!cursor.ReadUInt32(members))
            return false;
        for (std::uint32_t member = 0; member < members; ++member)
        {
            std::int32_t words[6] = {}; // type, rows, dimension, matrix flag, array size, index
            if (!cursor.ReadString(name))
                return false;
            for (std::int32_t& word : words)
                if (!cursor.ReadInt32(word))
                    return false;
            if (words[3] != 0)
                program.AddMatrixParam(name.c_str(), words[5], words[4], words[0],
                                       static_cast<std::int8_t>(words[1]));
            else
                program.AddVectorParam(name.c_str(), words[5], words[4], words[0],
                                       static_cast<std::int8_t>(words[2]));
        }
    }
    return true;
}

bool ReadResources(BinaryCursor& cursor, SerializedSubProgram& program, core::string& name)
{
    std::uint32_t count = 0;
    if (!cursor.ReadUInt32(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t kind = 0;
        std::int32_t index = 0;
        std::uint32_t extra = 0;
        if (!cursor.ReadString(name) || !cursor.ReadUInt32(kind) || !cursor.ReadInt32(index) ||
            !cursor.ReadUInt32(extra))
            return false;
        switch (kind)
        {
        case kResourceTexture:
        {
            // The upper 24 bits name the sampler, all ones for none.
            const std::uint32_t sampler = extra >> 8;
            program.AddTextureParam(name.c_str(), index,
                                    sampler == 0xFFFFFFu ? -1 : static_cast<std::int32_t>(sampler),
                                    static_cast<std::int32_t>(extra & 0xFFu));
            break;
        }
        case kResourceConstantBuffer:
            program.AddConstantBufferBinding(name.c_str(), index);
            break;
        case kResourceBuffer:
            program.AddBufferParam(name.c_str(), index);
            break;
        case kResourceUAV:
            program.AddUAVParam(name.c_str(), index, static_cast<std::int32_t>(extra));
            break;
        case kResourceSampler:
            program.AddSamplerParam(extra, index);
            break;
        default:
            break;
        }
    }
    return true;
}

bool ReadRecord(BinaryCursor& cursor, SerializedSubProgram& program)
{
    std::uint32_t version = 0;
    std::int32_t type = 0;
    if (!cursor.ReadUInt32(version) || version != kBinarySubProgramVersion || !cursor.ReadInt32(type) ||
        !cursor.Skip(4))
        return false;
    program.m_GpuProgramType = type;
    // One scratch name for the whole record, from the temporary allocator.
    core::string name(kMemTempAlloc);
    return ReadKeywords(cursor, program, name) && cursor.ReadBytes(program.m_ProgramCode) &&
           ReadBindings(cursor, program) && ReadParameterBlocks(cursor, program, name) &&
           ReadResources(cursor, program, name);
}
} // namespace

std::uint32_t GetBinarySubProgramType(const std::uint8_t* begin, const std::uint8_t* end)
{
    BinaryCursor cursor(begin, end);
    std::uint32_t version = 0;
    std::uint32_t type = 0;
    if (!cursor.ReadUInt32(version) || version != kBinarySubProgramVersion || !cursor.ReadUInt32(type))
        return 0;
    return type;
}

SerializedSubProgram* ReadBinarySubProgram(const std::uint8_t* begin, const std::uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    SerializedSubProgram* program = MOXEL_NEW(SerializedSubProgram, kMemShader);
    if (program == nullptr)
        return nullptr;
    BinaryCursor cursor(begin, end);
    if (!ReadRecord(cursor, *program))
    {
        MOXEL_DELETE(program, kMemShader);
        return nullptr;
    }
    return program;
}
