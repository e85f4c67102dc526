#include "Runtime/Shaders/SerializedPass.h"

#include <utility>

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/SerializedShaderFields.h"

namespace
{
typedef std::pair<core::string, std::int32_t> NameIndexPair;

template <class TransferFunction>
void TransferNameIndices(TransferFunction& transfer, ShaderNameIndexMap& table)
{
    dynamic_array<NameIndexPair> pairs(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
        for (const auto& entry : table)
            pairs.push_back(NameIndexPair(entry.first, entry.second));
    transfer.TransferWithTypeString(pairs, "m_NameIndices", "map");
    if constexpr (TransferFunction::IsReading())
    {
        // A name stored twice keeps its first index.
        table.clear();
        for (NameIndexPair& pair : pairs)
            table.emplace(std::move(pair.first), pair.second);
    }
}
} // namespace

template <class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    TransferAlignedArray(transfer, m_SubPrograms, "m_SubPrograms");
}

template <class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsWriting())
        RebuildNameIndices();
    TransferNameIndices(transfer, m_NameIndices);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    transfer.Transfer(m_Programs[1], "progVertex");
    transfer.Transfer(m_Programs[2], "progFragment");
    transfer.Transfer(m_Programs[3], "progGeometry");
    transfer.Transfer(m_Programs[4], "progHull");
    transfer.Transfer(m_Programs[5], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
    if constexpr (TransferFunction::IsReading())
        ResolveNamesAndKeywords();
}

MOXEL_INSTANTIATE_SHADER_RECORD(SerializedPass)
