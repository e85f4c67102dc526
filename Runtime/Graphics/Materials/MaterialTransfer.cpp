// The stored form of Material (version 6): the name, the shader reference, the keyword string,
// the lightmap flags, the instancing and two-sided switches, the render-queue override, the
// override tags as a "map" of strings in byte-wise key order, the disabled pass names and the
// saved property sheet. Reading rebuilds the tag and pass ids and leaves the runtime half unbuilt
// (the awake that follows builds it).

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/MaterialPropertySheetTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/ShaderTags.h"

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer>)
    {
        // The written sheet always covers the shader's declared properties.
        if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        {
            const Shader* shader = m_Shader.GetIfOfType();
            if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
                m_SavedProperties.AddNewShaderProperties(shader->GetRuntimeShader()->m_DefaultProperties);
        }
    }
    Super::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
    transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
    transfer.Align();
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    dynamic_array<ShaderTagText> tags(kMemTempAlloc);
    dynamic_array<core::string> passes(kMemTempAlloc);
    if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer>)
    {
        if (m_SharedMaterialData != nullptr)
        {
            GetShaderTagTexts(m_SharedMaterialData->overrideTags, tags);
            for (const std::int32_t pass : m_SharedMaterialData->disabledPasses)
                passes.push_back(ShaderTagIDToName(pass));
        }
    }
    transfer.TransferWithTypeString(tags, "stringTagMap", "map");
    transfer.Transfer(passes, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        EnsureSharedMaterialData();
        UnshareMaterialData();
        if (m_SharedMaterialData != nullptr)
        {
            SharedMaterialData& data = *m_SharedMaterialData;
            data.overrideTags.clear();
            AddShaderTagTexts(tags, data.overrideTags);
            data.disabledPasses.clear();
            data.disabledPasses.shrink_to_fit();
            for (const core::string& pass : passes)
                data.disabledPasses.push_back(ShaderTagNameToID(pass));
            data.ClearFlag(kPropertiesBuilt);
        }
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Material)
