#include "Runtime/Shaders/ShaderProgramCreation.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kNoBlobEntry = 0xFFFFFFFFu;
constexpr int kRendererD3D11 = 2;
constexpr int kRendererPS4 = 13;
constexpr int kRendererPSM = 15;
// The largest constant buffer a program may declare (the uniform-block limit of the devices).
constexpr std::int32_t kMaxConstantBufferSize = 65536;
constexpr int kFirstAttributeTarget = 12;
constexpr int kAttributeCount = 16;
constexpr char kInstancingPrefix[] = "MoxelInstancing";

struct EngineBuffer
{
    const char* name;
    std::int32_t size;
};
constexpr EngineBuffer kEngineBuffers[] = {
    {"MoxelStereoGlobals", 1088},
    {"MoxelStereoEyeIndex", 16},
    {"MoxelStereoEyeIndices", 32},
    {"MoxelDrawCallInfo", 16},
};

const char* MessageName(const Shader* shader)
{
    if (shader == nullptr)
        return "<unknown shader>";
    const char* objectName = shader->NamedObject::GetName();
    return objectName[0] != '\0' ? objectName : shader->GetShaderName().c_str();
}

int InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

void Warn(const core::string& message, const Shader* shader)
{
    ReportLogMessage(message.c_str(), 0, "", 0, kLogModeWarning, InstanceIDOf(shader), 0, 0);
}

int CurrentRenderer()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

int RealRenderer()
{
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

template <typename Parameter>
bool HasSoundValueLayout(const dynamic_array<Parameter>& parameters)
{
    for (const Parameter& parameter : parameters)
        if (parameter.m_Index < 0 || parameter.m_ArraySize < 0 ||
            parameter.m_ArraySize > kMaxValueParameterArraySize)
            return false;
    return true;
}

// Sizes, indices and bind points come from data: a variant whose values could not be laid out is
// not made at all.
bool HasSoundLayout(const SerializedSubProgram& stored)
{
    if (!HasSoundValueLayout(stored.m_VectorParams) || !HasSoundValueLayout(stored.m_MatrixParams))
        return false;
    for (const SerializedSubProgram::ConstantBuffer& buffer : stored.m_ConstantBuffers)
        if (buffer.m_Size < 0 || buffer.m_Size > kMaxConstantBufferSize ||
            !HasSoundValueLayout(buffer.m_VectorParams) || !HasSoundValueLayout(buffer.m_MatrixParams))
            return false;
    for (const SerializedSubProgram::TextureParameter& texture : stored.m_TextureParams)
        if (texture.m_Index < 0)
            return false;
    for (const SerializedSubProgram::SamplerParameter& sampler : stored.m_Samplers)
        if (sampler.bindPoint < 0)
            return false;
    return true;
}

void AddValueParams(GpuProgramParameters& parameters,
                    const dynamic_array<SerializedSubProgram::MatrixParameter>& matrices,
                    const dynamic_array<SerializedSubProgram::VectorParameter>& vectors, int constantBuffer,
                    PropertyNameSet* names)
{
    for (const SerializedSubProgram::VectorParameter& vector : vectors)
        parameters.AddValueParam(vector.m_Name.c_str(), vector.m_Index, vector.m_ArraySize, vector.m_Type,
                                 vector.m_Dim, constantBuffer, names);
    for (const SerializedSubProgram::MatrixParameter& matrix : matrices)
        parameters.AddMatrixParam(matrix.m_Name.c_str(), matrix.m_Index, matrix.m_ArraySize, matrix.m_Type,
                                  matrix.m_RowCount, 4, constantBuffer, names);
}

int ConstantBufferKind(const SerializedSubProgram::ConstantBuffer& buffer, std::int32_t size, int renderer,
                       const Shader* shader)
{
    if (std::strncmp(buffer.m_Name.c_str(), kInstancingPrefix, sizeof(kInstancingPrefix) - 1) == 0)
        return kConstantBufferInstancing;
    if (renderer != kRendererD3D11 && renderer != kRendererPS4)
        return kConstantBufferOrdinary;
    for (const EngineBuffer& engine : kEngineBuffers)
    {
        if (!(buffer.m_Name == engine.name))
            continue;
        if (size == engine.size)
            return kConstantBufferEngine;
        Warn(FormatString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo "
                          "rendering may not work.",
                          engine.name, engine.size, size, MessageName(shader)),
             shader);
    }
    return kConstantBufferOrdinary;
}

std::int32_t BindPointOf(const SerializedSubProgram& stored, const core::string& name)
{
    std::int32_t bindPoint = -1;
    for (const SerializedSubProgram::BufferBinding& binding : stored.m_ConstantBufferBindings)
        if (binding.m_Name == name)
            bindPoint = binding.m_Index;
    return bindPoint;
}

void DeleteSubProgram(ShaderSubProgram* subProgram)
{
    DeleteShaderSubProgram(subProgram);
}

ShaderSubProgram* CreateFromRecord(const SerializedSubProgram& stored, PropertyNameSet* names,
                                   const Shader* shader);

// The variant of a blob entry, or false when the caller goes on with the stored record itself.
bool CreateFromBlobEntry(const SerializedSubProgram& stored, PropertyNameSet* names, const Shader* shader,
                         ShaderSubProgram** result)
{
    *result = nullptr;
    const std::uint8_t* entry = nullptr;
    std::uint32_t length = 0;
    if (shader == nullptr || !shader->GetBlobEntry(stored.m_BlobIndex, &entry, &length))
    {
        if (RealRenderer() != kGfxRendererNull)
            Warn(FormatString("Failed to find expected binary shader data in '%s'.", MessageName(shader)),
                 shader);
        return false;
    }
    const std::uint32_t entryType = GetBinarySubProgramType(entry, entry + length);
    if (entryType != 0 && ShouldSkipGpuProgramType(static_cast<int>(entryType)))
        return true;
    SerializedSubProgram* record = ReadBinarySubProgram(entry, entry + length);
    if (record == nullptr)
    {
        Warn(FormatString("Failed to load GpuProgram from binary shader data in '%s'.", MessageName(shader)),
             shader);
        return false;
    }
    *result = CreateFromRecord(*record, names, shader);
    MOXEL_DELETE(record, kMemShader);
    return true;
}

ShaderSubProgram* CreateFromRecord(const SerializedSubProgram& stored, PropertyNameSet* names,
                                   const Shader* shader)
{
    if (ShouldSkipGpuProgramType(stored.m_GpuProgramType))
        return nullptr;
    if (!HasSoundLayout(stored))
    {
        LogMessageOnce(FormatString("Shader '%s' has a program variant with negative or oversized parameter "
                                    "sizes, indices or bind points; the variant is skipped.",
                                    MessageName(shader)),
                       kLogModeWarning, InstanceIDOf(shader));
        return nullptr;
    }
    ShaderSubProgram* subProgram =
        MOXEL_NEW(ShaderSubProgram, kMemShader, shader != nullptr ? shader->GetName() : "",
                  stored.m_GpuProgramType, stored.m_ProgramCode, stored.m_KeywordSet);
    const int renderer = CurrentRenderer();
    if (renderer == kRendererPSM)
        return subProgram;
    if (renderer == kRendererPS4)
    {
        subProgram->EnsureGpuProgram();
        GpuProgram* made = subProgram->GetGpuProgram();
        if (made != nullptr && !made->IsSupported())
        {
            DeleteSubProgram(subProgram);
            return nullptr;
        }
    }

    std::int32_t* slots = subProgram->GetAttributeSlots();
    for (const ShaderBindChannel& channel : stored.m_Channels.m_Channels)
    {
        const int attribute = channel.target - kFirstAttributeTarget;
        if (attribute >= 0 && attribute < kAttributeCount && channel.source >= 0 &&
            channel.source < kShaderSubProgramAttributeSlots)
            slots[channel.source] = attribute;
    }
    if (subProgram->GetChannelMask() == 0)
        subProgram->SetChannelMask(stored.m_Channels.m_SourceMap != 0 ? stored.m_Channels.m_SourceMap : 1u);

    GpuProgramParameters& parameters = subProgram->GetParameters();
    AddValueParams(parameters, stored.m_MatrixParams, stored.m_VectorParams, -1, names);
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    for (const SerializedSubProgram::ConstantBuffer& buffer : stored.m_ConstantBuffers)
    {
        const std::int32_t size = (buffer.m_Size + 15) & ~15;
        const int index =
            parameters.AddConstantBuffer(buffer.m_Name.c_str(), size, BindPointOf(stored, buffer.m_Name),
                                         ConstantBufferKind(buffer, size, renderer, shader));
        if (device != nullptr && index >= 0)
            device->UpdateConstantBuffer(parameters.GetConstantBuffers()[static_cast<size_t>(index)].nameID,
                                         size, nullptr);
        AddValueParams(parameters, buffer.m_MatrixParams, buffer.m_VectorParams, index, names);
    }

    const GraphicsCaps& caps = *GetGraphicsCaps();
    for (const SerializedSubProgram::TextureParameter& texture : stored.m_TextureParams)
        parameters.AddTextureParam(texture.m_Name.c_str(), texture.m_Index, texture.m_SamplerIndex,
                                   static_cast<TextureDimension>(texture.m_Dim), names);
    const size_t textureCount = parameters.GetTextureParams().size();
    if (textureCount > static_cast<size_t>(caps.textureUnitLimit))
    {
        LogMessageOnce(
            FormatString("Shader '%s' uses %d texture parameters, more than the %d supported by the "
                         "current graphics device.",
                         MessageName(shader), static_cast<int>(textureCount), caps.textureUnitLimit),
            kLogModeWarning, InstanceIDOf(shader));
        DeleteSubProgram(subProgram);
        return nullptr;
    }
    for (const SerializedSubProgram::UAVParameter& uav : stored.m_UAVParams)
        parameters.AddUAVParam(uav.m_Name.c_str(), uav.m_Index, uav.m_OriginalIndex, names);
    const size_t uavCount = parameters.GetUAVParams().size();
    if (uavCount > static_cast<size_t>(caps.maxRandomWriteTargets))
    {
        LogMessageOnce(
            FormatString("Shader '%s' uses %d random write textures, more than the %d supported by the "
                         "current graphics device.",
                         MessageName(shader), static_cast<int>(uavCount), caps.maxRandomWriteTargets),
            kLogModeWarning, InstanceIDOf(shader));
        DeleteSubProgram(subProgram);
        return nullptr;
    }
    parameters.samplers.clear();
    for (const SerializedSubProgram::SamplerParameter& sampler : stored.m_Samplers)
        parameters.samplers.push_back(SamplerParameter{sampler.bindPoint, sampler.sampler});
    for (const SerializedSubProgram::BufferBinding& buffer : stored.m_BufferParams)
        parameters.AddBufferParam(buffer.m_Name.c_str(), buffer.m_Index, names, -1, -1);
    parameters.FinishSetup();
    return subProgram;
}
} // namespace

ShaderSubProgram* CreateSubProgram(const SerializedSubProgram& stored, PropertyNameSet* usedProperties,
                                   const Shader* shader)
{
    if (stored.m_ShaderHardwareTier <= 2 && stored.m_ShaderHardwareTier != GetGraphicsCaps()->currentTier)
        return nullptr;
    if (stored.m_BlobIndex != kNoBlobEntry)
    {
        if (stored.m_GpuProgramType != 0 && ShouldSkipGpuProgramType(stored.m_GpuProgramType))
            return nullptr;
        ShaderSubProgram* fromEntry = nullptr;
        if (CreateFromBlobEntry(stored, usedProperties, shader, &fromEntry))
            return fromEntry;
        // Without its entry the variant has no code: the device would be handed an empty program.
        if (stored.m_ProgramCode.empty())
            return nullptr;
    }
    return CreateFromRecord(stored, usedProperties, shader);
}

Program* CreateProgram(const dynamic_array<SerializedSubProgram>& subPrograms, int stage,
                       std::int32_t gpuProgramID, PropertyNameSet* usedProperties, const Shader* shader)
{
    Program* program = Program::Create(kMemShader, subPrograms.size(), stage);
    program->SetGpuProgramID(gpuProgramID);
    bool first = true;
    for (const SerializedSubProgram& stored : subPrograms)
    {
        ShaderSubProgram* subProgram = CreateSubProgram(stored, usedProperties, shader);
        if (subProgram == nullptr)
            continue;
        if (first)
            subProgram->EnsureGpuProgram();
        first = false;
        program->AddSubProgram(subProgram);
    }
    return program;
}
