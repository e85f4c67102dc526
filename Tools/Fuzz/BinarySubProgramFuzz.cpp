// The binary sub-program record reader on any bytes: it never reads outside the record, gives a
// record whole or nothing, and what it gives is bounded by the bytes it was given (no name, code
// or list can be larger than the input).

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // An exactly sized copy, so that a read past the record's end is seen by the sanitizer.
    dynamic_array<std::uint8_t> record(kMemTempAlloc);
    record.assign(data, data + size);
    const std::uint8_t* begin = record.data();
    const std::uint8_t* end = begin + record.size();

    const std::uint32_t type = GetBinarySubProgramType(begin, end);
    SerializedSubProgram* program = ReadBinarySubProgram(begin, end);
    if (program == nullptr)
        return 0;
    FUZZ_CHECK(static_cast<std::uint32_t>(program->m_GpuProgramType) == type);
    FUZZ_CHECK(program->m_ProgramCode.size() <= size);
    // Every parameter takes at least a name's length word and six words from the record.
    size_t parameters = program->m_VectorParams.size() + program->m_MatrixParams.size();
    for (const SerializedSubProgram::ConstantBuffer& buffer : program->m_ConstantBuffers)
        parameters += buffer.m_VectorParams.size() + buffer.m_MatrixParams.size();
    FUZZ_CHECK(parameters * 28 <= size);
    FUZZ_CHECK(program->m_Channels.m_Channels.size() * 8 <= size);
    for (const SerializedSubProgram::TextureParameter& texture : program->m_TextureParams)
        FUZZ_CHECK(texture.m_Name.size() <= size && std::strlen(texture.m_Name.c_str()) == texture.m_Name.size());
    MOXEL_DELETE(program, kMemShader);
    return 0;
}
