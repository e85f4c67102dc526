#pragma once
// One compiled variant of one program stage: its program type, code, keyword set, vertex channel
// bindings and parameter lists, each parameter carrying its name as text. Read from a binary blob
// record (names as text, m_NameIndex -1, code of its own) or from a stored pass (names and
// keywords as indices into the pass's name table, resolved after the pass is read; the code is a
// blob entry, m_BlobIndex). All lists keep the order of the data. No sharing, no lock.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

struct SerializedSubProgram
{
    // The parameter records, nested so that they stay apart from the device's parameter records
    // of the same names (GpuProgramParameters.h).
    struct VectorParameter
    {
        MOXEL_DECLARE_SERIALIZE(VectorParameter)
        core::string m_Name{kMemString};
        std::int32_t m_NameIndex = -1;
        std::int32_t m_Index = 0;
        std::int32_t m_ArraySize = 0;
        std::int32_t m_Type = 0;
        std::int8_t m_Dim = 0;
    };

    struct MatrixParameter
    {
        MOXEL_DECLARE_SERIALIZE(MatrixParameter)
        core::string m_Name{kMemString};
        std::int32_t m_NameIndex = -1;
        std::int32_t m_Index = 0;
        std::int32_t m_ArraySize = 0;
        std::int32_t m_Type = 0;
        std::int8_t m_RowCount = 0;
    };

    struct TextureParameter
    {
        MOXEL_DECLARE_SERIALIZE(TextureParameter)
        core::string m_Name{kMemString};
        std::int32_t m_NameIndex = -1;
        std::int32_t m_Index = 0;
        std::int32_t m_SamplerIndex = -1; // -1: no sampler of its own
        std::int32_t m_Dim = 0;
    };

    struct BufferBinding
    {
        MOXEL_DECLARE_SERIALIZE(BufferBinding)
        core::string m_Name{kMemString};
        std::int32_t m_NameIndex = -1;
        std::int32_t m_Index = 0;
    };

    struct UAVParameter
    {
        MOXEL_DECLARE_SERIALIZE(UAVParameter)
        core::string m_Name{kMemString};
        std::int32_t m_NameIndex = -1;
        std::int32_t m_Index = 0;
        std::int32_t m_OriginalIndex = 0;
    };

    struct ConstantBuffer
    {
        MOXEL_DECLARE_SERIALIZE(ConstantBuffer)
        core::string m_Name{kMemString};
        std::int32_t m_NameIndex = -1;
        dynamic_array<MatrixParameter> m_MatrixParams{kMemShader};
        dynamic_array<VectorParameter> m_VectorParams{kMemShader};
        std::int32_t m_Size = 0; // bytes
    };

    struct SamplerParameter
    {
        MOXEL_DECLARE_SERIALIZE(SamplerParameter)
        std::uint32_t sampler = 0;
        std::int32_t bindPoint = 0;
    };

    MOXEL_DECLARE_SERIALIZE(SerializedSubProgram)
    SerializedSubProgram();

    // Value parameters go to the last constant buffer, or to the sub-program's own lists while
    // it has none.
    void AddVectorParam(const char* name, std::int32_t index, std::int32_t arraySize, std::int32_t type,
                        std::int8_t dim);
    void AddMatrixParam(const char* name, std::int32_t index, std::int32_t arraySize, std::int32_t type,
                        std::int8_t rowCount);
    void AddConstantBuffer(const char* name, std::int32_t size);
    void AddTextureParam(const char* name, std::int32_t index, std::int32_t samplerIndex, std::int32_t dim);
    void AddBufferParam(const char* name, std::int32_t index);
    void AddUAVParam(const char* name, std::int32_t index, std::int32_t originalIndex);
    void AddConstantBufferBinding(const char* name, std::int32_t index);
    void AddSamplerParam(std::uint32_t sampler, std::int32_t bindPoint);

    std::int32_t m_ShaderHardwareTier = 3;
    std::int32_t m_GpuProgramType = 0;
    dynamic_array<std::uint8_t> m_ProgramCode = dynamic_array<std::uint8_t>(kMemDynamicArray);
    std::uint32_t m_BlobIndex = 0xFFFFFFFFu; // none: the record holds its own code
    ParserBindChannels m_Channels;
    // Keywords as stored: indices into the pass's name table (see SerializedPass).
    dynamic_array<std::uint16_t> m_KeywordIndices = dynamic_array<std::uint16_t>(kMemShader);
    ShaderKeywordSet m_KeywordSet;
    dynamic_array<VectorParameter> m_VectorParams{kMemShader};
    dynamic_array<MatrixParameter> m_MatrixParams{kMemShader};
    dynamic_array<TextureParameter> m_TextureParams{kMemShader};
    dynamic_array<UAVParameter> m_UAVParams{kMemShader};
    dynamic_array<BufferBinding> m_BufferParams{kMemShader};
    dynamic_array<ConstantBuffer> m_ConstantBuffers{kMemShader};
    dynamic_array<BufferBinding> m_ConstantBufferBindings{kMemShader};
    dynamic_array<SamplerParameter> m_Samplers{kMemShader};
};
