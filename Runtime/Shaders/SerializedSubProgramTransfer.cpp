// The stored form of sub-programs, their parameter records and vertex channel bindings. Names and
// keywords are not stored here: the records keep indices into their pass's name table.

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/SerializedShaderFields.h"
#include "Runtime/Shaders/SerializedSubProgram.h"

template <class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    TransferAsSInt8(transfer, source, "source");
    TransferAsSInt8(transfer, target, "target");
}

template <class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    TransferAlignedArray(transfer, m_Channels, "m_Channels");
    transfer.Align();
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

template <class TransferFunction>
void SerializedSubProgram::VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction>
void SerializedSubProgram::MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

template <class TransferFunction>
void SerializedSubProgram::TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    TransferAsSInt8(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction>
void SerializedSubProgram::BufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template <class TransferFunction>
void SerializedSubProgram::ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    TransferAlignedArray(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAlignedArray(transfer, m_VectorParams, "m_VectorParams");
    transfer.Transfer(m_Size, "m_Size");
}

template <class TransferFunction>
void SerializedSubProgram::UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

template <class TransferFunction>
void SerializedSubProgram::SamplerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template <class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    TransferAlignedArray(transfer, m_KeywordIndices, "m_KeywordIndices");
    TransferAsSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferAsSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    TransferAlignedArray(transfer, m_VectorParams, "m_VectorParams");
    TransferAlignedArray(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAlignedArray(transfer, m_TextureParams, "m_TextureParams");
    TransferAlignedArray(transfer, m_BufferParams, "m_BufferParams");
    TransferAlignedArray(transfer, m_ConstantBuffers, "m_ConstantBuffers");
    TransferAlignedArray(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings");
    TransferAlignedArray(transfer, m_UAVParams, "m_UAVParams");
    TransferAlignedArray(transfer, m_Samplers, "m_Samplers");
}

MOXEL_INSTANTIATE_SHADER_RECORD(SerializedSubProgram)
