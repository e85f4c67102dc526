// The stored form of ComputeShader and its records: every list is padded to 4 bytes after it, and
// names are stored as their text.

#include <algorithm>

#include "Runtime/Graphics/ComputeShader.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/SerializedShaderFields.h"

namespace
{
// The flag the program bytes' list carries in type trees.
constexpr TransferMetaFlags kCodeMetaFlags = 0x1;

template <class TransferFunction, typename T>
void TransferList(TransferFunction& transfer, dynamic_array<T>& list, const char* name)
{
    transfer.Transfer(list, name);
    transfer.Align();
}

// Three counts stored as a list: a read keeps the first three values (missing ones are 0).
template <class TransferFunction>
void TransferThreadGroupSize(TransferFunction& transfer, std::uint32_t (&size)[3])
{
    dynamic_array<std::uint32_t> stored(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
        stored.assign(size, size + 3);
    else
        stored.resize(3, 0);
    transfer.TransferWithTypeString(stored, "threadGroupSize", "staticvector");
    if (!WasFieldRead(transfer))
        return;
    for (std::size_t axis = 0; axis < 3; ++axis)
        size[axis] = axis < stored.size() ? stored[axis] : 0;
}
} // namespace

template <class TransferFunction>
void ComputeBufferCounter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(bindpoint, "bindpoint");
    transfer.Transfer(offset, "offset");
}

template <class TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    TransferPropertyName(transfer, generatedName, "generatedName");
    transfer.Transfer(bindPoint, "bindPoint");
    transfer.Transfer(counter, "counter");
}

template <class TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template <class TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template <class TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    transfer.Transfer(byteSize, "byteSize");
    TransferList(transfer, params, "params");
}

template <class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    TransferList(transfer, cbs, "cbs");
    TransferList(transfer, textures, "textures");
    TransferList(transfer, builtinSamplers, "builtinSamplers");
    TransferList(transfer, inBuffers, "inBuffers");
    TransferList(transfer, outBuffers, "outBuffers");
    transfer.Transfer(code, "code", kCodeMetaFlags);
    transfer.Align();
    TransferThreadGroupSize(transfer, threadGroupSize);
}

template <class TransferFunction>
void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetRenderer, "targetRenderer");
    transfer.Transfer(targetLevel, "targetLevel");
    TransferList(transfer, kernels, "kernels");
    TransferList(transfer, constantBuffers, "constantBuffers");
    transfer.Transfer(resourcesResolved, "resourcesResolved");
    transfer.Align();
}

template <class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferList(transfer, m_Variants, "variants");
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)
