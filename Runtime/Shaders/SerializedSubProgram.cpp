#include "Runtime/Shaders/SerializedSubProgram.h"

namespace
{
// The record appended, or a scratch one when the list could not grow (the allocator has reported
// that), so the callers fill something either way.
template <typename Parameter>
Parameter& AppendNamed(dynamic_array<Parameter>& list, const char* name, Parameter& scratch)
{
    Parameter* added = list.emplace_back();
    if (added == nullptr)
        added = &scratch;
    added->m_Name.assign(name);
    return *added;
}
} // namespace

SerializedSubProgram::SerializedSubProgram()
{
    // Room for a typical variant, so reading one does not regrow the lists.
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void SerializedSubProgram::AddVectorParam(const char* name, std::int32_t index, std::int32_t arraySize,
                                          std::int32_t type, std::int8_t dim)
{
    VectorParameter scratch;
    VectorParameter& added = AppendNamed(
        m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams, name, scratch);
    added.m_Index = index;
    added.m_ArraySize = arraySize;
    added.m_Type = type;
    added.m_Dim = dim;
}

void SerializedSubProgram::AddMatrixParam(const char* name, std::int32_t index, std::int32_t arraySize,
                                          std::int32_t type, std::int8_t rowCount)
{
    MatrixParameter scratch;
    MatrixParameter& added = AppendNamed(
        m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams, name, scratch);
    added.m_Index = index;
    added.m_ArraySize = arraySize;
    added.m_Type = type;
    added.m_RowCount = rowCount;
}

void SerializedSubProgram::AddConstantBuffer(const char* name, std::int32_t size)
{
    ConstantBuffer scratch;
    AppendNamed(m_ConstantBuffers, name, scratch).m_Size = size;
}

void SerializedSubProgram::AddTextureParam(const char* name, std::int32_t index, std::int32_t samplerIndex,
                                           std::int32_t dim)
{
    TextureParameter scratch;
    TextureParameter& added = AppendNamed(m_TextureParams, name, scratch);
    added.m_Index = index;
    added.m_SamplerIndex = samplerIndex;
    added.m_Dim = dim;
}

void SerializedSubProgram::AddBufferParam(const char* name, std::int32_t index)
{
    BufferBinding scratch;
    AppendNamed(m_BufferParams, name, scratch).m_Index = index;
}

void SerializedSubProgram::AddUAVParam(const char* name, std::int32_t index, std::int32_t originalIndex)
{
    UAVParameter scratch;
    UAVParameter& added = AppendNamed(m_UAVParams, name, scratch);
    added.m_Index = index;
    added.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddConstantBufferBinding(const char* name, std::int32_t index)
{
    BufferBinding scratch;
    AppendNamed(m_ConstantBufferBindings, name, scratch).m_Index = index;
}

void SerializedSubProgram::AddSamplerParam(std::uint32_t sampler, std::int32_t bindPoint)
{
    m_Samplers.push_back(SamplerParameter{sampler, bindPoint});
}
