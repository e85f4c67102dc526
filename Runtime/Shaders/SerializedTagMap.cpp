#include "Runtime/Shaders/SerializedTagMap.h"

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/SerializedShaderFields.h"

template <class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    dynamic_array<ShaderTagText> texts(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
        GetShaderTagTexts(tags, texts);
    transfer.TransferWithTypeString(texts, "tags", "map");
    // Entries already held stay (a new record starts empty).
    if constexpr (TransferFunction::IsReading())
        AddShaderTagTexts(texts, tags);
}

MOXEL_INSTANTIATE_SHADER_RECORD(SerializedTagMap)
