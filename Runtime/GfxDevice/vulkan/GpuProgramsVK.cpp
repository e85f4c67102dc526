#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <xxhash.h>

#include "Kits/SmolV/SmolV.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/vulkan/ConstantBufferSet.h"
#include "Runtime/GfxDevice/vulkan/GraphicsPipelineDescription.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKPushConstants.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ShaderExpression/ExpressionEvaluator.h"
#include "Runtime/ShaderExpression/ExpressionKeywordMask.h"

namespace
{
std::atomic<VulkanPropertyNameLookup> s_PropertyNameLookup{nullptr};

constexpr VkShaderStageFlagBits kStageBits[kVulkanStageCount] = {
    VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT, VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT,
    VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, VK_SHADER_STAGE_GEOMETRY_BIT};

std::uint32_t ReadU32(const void* data, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(data) + offset, 4);
    return value;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The bindings of one set as the parameters give them.
struct SetBindings
{
    VkDescriptorSetLayoutBinding bindings[kDescriptorBindingCount];
    std::uint32_t count;
};

struct BindingLists
{
    SetBindings sets[kDescriptorSetCount];
    std::int32_t highest[kDescriptorSetCount];
    std::uint32_t usedSlots[kDescriptorSetCount];

    // False for a set or slot out of range and for a second resource at one binding.
    bool Add(BindingCode code, VkDescriptorType type)
    {
        const std::uint32_t set = GetBindingSet(code);
        const std::uint32_t slot = GetBindingSlot(code);
        if (set >= kDescriptorSetCount || slot >= kDescriptorBindingCount || (usedSlots[set] & (1u << slot)) != 0)
            return false;
        usedSlots[set] |= 1u << slot;
        highest[set] = std::max(highest[set], static_cast<std::int32_t>(slot));
        VkDescriptorSetLayoutBinding& binding = sets[set].bindings[sets[set].count++];
        binding = {};
        binding.binding = slot;
        binding.descriptorType = type;
        binding.descriptorCount = 1;
        binding.stageFlags = GetBindingShaderStages(code);
        return true;
    }
};

std::int32_t ExpressionValueType(std::int32_t dataType)
{
    switch (dataType)
    {
    case kShaderParamFloat:
        return kBaseTypeFloat;
    case kShaderParamInt:
    case kShaderParamUInt:
        return kBaseTypeInt;
    case kShaderParamBool:
        return kBaseTypeBool;
    default:
        return kBaseTypeNone;
    }
}

std::uint32_t NameFilterBit(std::int32_t nameID)
{
    return XXH32(&nameID, sizeof(nameID), kPipelineKeyHashSeed) & 63;
}

VkShaderModule CreateShaderModule(VkDevice device, const dynamic_array<std::uint32_t>& words)
{
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    if (g_VulkanAPI.vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return module;
}

bool DeviceHasStageFeature(const VkPhysicalDeviceFeatures& features, int stage)
{
    if (stage == kVulkanStageHull || stage == kVulkanStageDomain)
        return features.tessellationShader == VK_TRUE;
    if (stage == kVulkanStageGeometry)
        return features.geometryShader == VK_TRUE;
    return true;
}

GpuProgramVK* CreateUnsupportedProgram()
{
    return MOXEL_NEW(GpuProgramVK, kMemGfxDevice);
}

// Supported, without stages: it binds no pipeline.
GpuProgramVK* CreateStagelessProgram()
{
    GpuProgramVK* program = CreateUnsupportedProgram();
    program->SetNotSupported(false);
    return program;
}
} // namespace

void SetVulkanPropertyNameLookup(VulkanPropertyNameLookup lookup)
{
    s_PropertyNameLookup.store(lookup, std::memory_order_release);
}

core::string DecodeExpressionParameterName(const char* name)
{
    core::string base64;
    for (const char* c = name; c != nullptr && *c != '\0'; ++c)
    {
        if (*c != 'X')
        {
            base64 += *c;
            continue;
        }
        if (c[1] == '\0')
            break;
        ++c;
        base64 += *c == 'A' ? '+' : *c == 'B' ? '/' : *c == 'C' ? '=' : *c;
    }
    core::string text;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (char c : base64)
    {
        if (c == '=')
            break;
        const int value = Base64Value(c);
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            text += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return text;
}

bool DecodeVulkanProgramStage(const void* data, std::size_t size, int stage, dynamic_array<std::uint32_t>& words)
{
    words.clear();
    if (data == nullptr || size < kVulkanProgramHeaderSize || stage < 0 || stage >= kVulkanStageCount)
        return false;
    const std::uint32_t offset = ReadU32(data, 4 + 8 * static_cast<std::size_t>(stage));
    const std::uint32_t length = ReadU32(data, 8 + 8 * static_cast<std::size_t>(stage));
    if (offset == 0 || length == 0)
        return true;
    if (static_cast<std::uint64_t>(offset) + length > size)
        return false;
    const std::uint8_t* code = static_cast<const std::uint8_t*>(data) + offset;
    const std::size_t decodedSize = smolv::GetDecodedBufferSize(code, length);
    if (decodedSize == 0 || !words.resize(decodedSize / 4))
        return false;
    if (!smolv::Decode(code, length, words.data(), decodedSize))
    {
        words.clear();
        return false;
    }
    return true;
}

GpuProgramVK::GpuProgramVK() : VKProgramResources(VK_NULL_HANDLE), m_Empty(true)
{
    SetNotSupported(true);
}

GpuProgramVK::GpuProgramVK(VkDevice device, const VkPipelineShaderStageCreateInfo (&stages)[kVulkanStageCount],
                           const VkShaderModule (&modules)[kVulkanStageCount], std::uint32_t flags,
                           std::int32_t pushConstantCode)
    : VKProgramResources(device), m_Empty(false), m_PushConstantCode(pushConstantCode), m_Flags(flags)
{
    for (int stage = 0; stage < kVulkanStageCount; ++stage)
    {
        m_Stages[stage] = stages[stage];
        m_Modules[stage] = modules[stage];
        m_SpecializationEntries[stage].set_memory_label(kMemGfxDevice);
    }
    for (auto& types : m_BindingTypes)
        std::fill(std::begin(types), std::end(types), 0);
}

GpuProgramVK::~GpuProgramVK()
{
    for (ExpressionEvaluator* expression : m_Expressions)
        if (expression != nullptr)
            MOXEL_DELETE(expression, kMemGfxDevice);
    if (!m_Empty && m_Device != VK_NULL_HANDLE)
        DestroyVulkanObjects();
}

void GpuProgramVK::DestroyVulkanObjects()
{
    for (VkShaderModule& module : m_Modules)
        if (module != VK_NULL_HANDLE)
            g_VulkanAPI.vkDestroyShaderModule(m_Device, module, nullptr);
    for (VkDescriptorSetLayout& layout : m_SetLayouts)
        if (layout != VK_NULL_HANDLE)
        {
            GetResourceListenerRegistry().NotifyDescriptorSetLayoutDestroyed(layout);
            g_VulkanAPI.vkDestroyDescriptorSetLayout(m_Device, layout, nullptr);
            layout = VK_NULL_HANDLE;
        }
    if (m_PipelineLayout != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroyPipelineLayout(m_Device, m_PipelineLayout, nullptr);
    m_PipelineLayout = VK_NULL_HANDLE;
    m_Pipelines.DestroyPipelines();
}

void GpuProgramVK::SetVertexInputs(const std::int32_t (&inputs)[kVulkanVertexInputCount])
{
    m_InputMask = 0;
    for (int i = 0; i < kVulkanVertexInputCount; ++i)
    {
        m_VertexInputs[i] = inputs[i];
        if (inputs[i] >= 0)
            m_InputMask = static_cast<std::uint8_t>(m_InputMask | (1u << i));
    }
}

void GpuProgramVK::SetSpecializationValues(std::uint64_t mask)
{
    for (std::size_t i = 0; i < m_SpecializationValues.size(); ++i)
        m_SpecializationValues[i] = i < 64 && (mask >> i) & 1 ? 1 : 0;
}

void GpuProgramVK::EvaluateExpressions(const ConstantBufferSet& buffers, std::uint64_t& mask) const
{
    if (m_Expressions.empty())
        return;
    ExpressionValueArray values(m_Variables.size(), MakeEmptyExpressionValue(), kMemTempAlloc);
    for (const ExpressionVariableBinding& variable : m_VariableBindings)
    {
        if (variable.constantBuffer < 0 || static_cast<std::size_t>(variable.constantBuffer) >= buffers.GetCount())
            continue;
        const ConstantBufferEntry& entry = buffers.GetEntry(variable.constantBuffer);
        const std::uint64_t length = 4ull * static_cast<std::uint32_t>(std::max(variable.componentCount, 0));
        if (variable.offset < 0 || static_cast<std::uint64_t>(variable.offset) + length > entry.size)
            continue;
        SetExpressionInputValue(values, variable.variableIndex, variable.valueType,
                                static_cast<std::uint64_t>(variable.componentCount), entry.data + variable.offset);
    }
    mask = EvaluateExpressionMask(m_Expressions.data(), m_Expressions.size(), values);
}

bool GpuProgramVK::BuildExpressions(const GpuProgramParameters& parameters)
{
    const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
    // Masks and specialization constants have one bit per expression.
    if (values.size() > 64)
        return false;
    m_Expressions.resize(values.size(), nullptr);
    m_SpecializationValues.resize(values.size(), 0);
    for (const ValueParameter& value : values)
    {
        const BindingCode code = static_cast<BindingCode>(value.index);
        const std::uint32_t slot = GetBindingSlot(code);
        if (slot >= values.size() || m_Expressions[slot] != nullptr)
            return false;
        const VulkanPropertyNameLookup lookup = s_PropertyNameLookup.load(std::memory_order_acquire);
        const char* name = lookup != nullptr ? lookup(value.nameID) : nullptr;
        m_Expressions[slot] = MOXEL_NEW(ExpressionEvaluator, kMemGfxDevice, DecodeExpressionParameterName(name),
                                        kMemUtility);
        m_Expressions[slot]->Parse(&m_Variables, nullptr);
        const std::uint32_t stages = (code & kBindingCodeStageMask) >> kBindingCodeStageShift;
        for (int stage = 0; stage < kVulkanStageCount; ++stage)
            if ((stages & (1u << stage)) != 0)
                m_SpecializationMasks[stage] |= 1ull << slot;
    }
    for (std::size_t i = 0; i < m_Variables.size(); ++i)
    {
        const std::int32_t nameID = InternShaderPropertyName(m_Variables[i].c_str());
        m_VariableBindings.push_back({nameID, -1, -1, static_cast<std::int32_t>(i), 0, 0});
        m_NameFilter |= 1ull << NameFilterBit(nameID);
    }
    return true;
}

bool GpuProgramVK::BuildBindingLayout(const GpuProgramParameters& parameters)
{
    std::fill(std::begin(m_SpecializationMasks), std::end(m_SpecializationMasks), 0);
    if (!BuildExpressions(parameters))
        return false;

    BindingLists lists = {};
    std::fill(std::begin(lists.highest), std::end(lists.highest), 0);
    const std::uint64_t alignment =
        std::max<std::uint64_t>(GetVulkanCaps().properties.limits.minUniformBufferOffsetAlignment, 1);
    const dynamic_array<ConstantBufferInfo>& buffers = parameters.GetConstantBuffers();
    std::uint64_t space = 0;
    for (std::size_t c = 0; c < buffers.size(); ++c)
    {
        const ConstantBufferInfo& buffer = buffers[c];
        if (buffer.size < 0)
            return false;
        space += (static_cast<std::uint64_t>(buffer.size) + alignment - 1) / alignment * alignment;
        for (const ValueParameter& member : buffer.values)
        {
            if ((m_NameFilter & (1ull << NameFilterBit(member.nameID))) == 0)
                continue;
            for (ExpressionVariableBinding& variable : m_VariableBindings)
                if (variable.nameID == member.nameID)
                {
                    variable.constantBuffer = static_cast<std::int32_t>(c);
                    variable.offset = member.index;
                    variable.componentCount = member.columnCount;
                    variable.valueType = ExpressionValueType(member.dataType);
                    break;
                }
        }
        const BindingCode code = static_cast<BindingCode>(buffer.bindIndex);
        const BindingCode push = static_cast<BindingCode>(m_PushConstantCode);
        if (m_PushConstantCode != -1 && GetBindingSlot(code) == GetBindingSlot(push) &&
            GetBindingSet(code) == GetBindingSet(push))
        {
            m_PushConstantCode = static_cast<std::int32_t>(code);
            m_PushConstantBuffer = static_cast<std::int32_t>(c);
            m_PushConstantRange = {GetBindingShaderStages(code), 0, static_cast<std::uint32_t>(buffer.size)};
            continue;
        }
        if (!lists.Add(code, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC))
            return false;
    }
    if (space > 0xFFFFFFFFu)
        return false;
    m_ConstantBufferSpace = static_cast<std::uint32_t>(space);
    for (const BufferParameter& buffer : parameters.GetBufferParams())
    {
        const BindingCode code = static_cast<BindingCode>(buffer.binding);
        if (!lists.Add(code, GetBindingViewKind(code) != 0 ? VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER
                                                           : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER))
            return false;
    }
    for (const TextureParameter& texture : parameters.GetTextureParams())
        if (!lists.Add(static_cast<BindingCode>(texture.textureUnit), VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER))
            return false;
    for (const UAVParameter& target : parameters.GetUAVParams())
    {
        const BindingCode code = static_cast<BindingCode>(target.index);
        const VkDescriptorType type = GetBindingViewKind(code) != 0 ? VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER
                                      : IsStorageBinding(code)       ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                                                     : VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        if (target.originalIndex < 0 || target.originalIndex >= kVulkanRandomWriteCount || !lists.Add(code, type))
            return false;
        m_RandomWriteCodes[target.originalIndex] = code;
    }
    if (!CreateSetLayouts(&lists))
        return false;
    BuildSpecialization();
    return true;
}

bool GpuProgramVK::CreateSetLayouts(const void* bindingLists)
{
    const BindingLists& lists = *static_cast<const BindingLists*>(bindingLists);
    int highestSet = -1;
    for (int set = 0; set < kDescriptorSetCount; ++set)
        if (lists.sets[set].count != 0)
            highestSet = set;
    for (int set = 0; set <= highestSet; ++set)
    {
        SetBindings sorted = lists.sets[set];
        std::sort(sorted.bindings, sorted.bindings + sorted.count,
                  [](const VkDescriptorSetLayoutBinding& a, const VkDescriptorSetLayoutBinding& b) {
                      return a.binding < b.binding;
                  });
        VkDescriptorSetLayoutCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = sorted.count;
        info.pBindings = sorted.bindings;
        if (!CheckVulkanResult(g_VulkanAPI.vkCreateDescriptorSetLayout(m_Device, &info, nullptr, &m_SetLayouts[set]),
                               __FILE__, __LINE__))
        {
            m_SetLayouts[set] = VK_NULL_HANDLE;
            return false;
        }
        std::fill(std::begin(m_BindingTypes[set]), std::end(m_BindingTypes[set]), -1);
        m_TypeCounts[set] = {};
        m_HighestBinding[set] = lists.highest[set];
        for (std::uint32_t b = 0; b < sorted.count; ++b)
        {
            m_TypeCounts[set].counts[sorted.bindings[b].descriptorType] += sorted.bindings[b].descriptorCount;
            m_BindingTypes[set][sorted.bindings[b].binding] = sorted.bindings[b].descriptorType;
        }
    }
    m_SetCount = static_cast<std::uint32_t>(highestSet + 1);
    VkPipelineLayoutCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = m_SetCount;
    info.pSetLayouts = m_SetLayouts;
    // A push-constant block that names no constant buffer of the program declares no range.
    if (m_PushConstantCode != -1 && m_PushConstantRange.size != 0)
    {
        info.pushConstantRangeCount = 1;
        info.pPushConstantRanges = &m_PushConstantRange;
    }
    if (!CheckVulkanResult(g_VulkanAPI.vkCreatePipelineLayout(m_Device, &info, nullptr, &m_PipelineLayout), __FILE__,
                           __LINE__))
    {
        m_PipelineLayout = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

void GpuProgramVK::BuildSpecialization()
{
    for (int stage = 0; stage < kVulkanStageCount; ++stage)
    {
        m_SpecializationEntries[stage].clear();
        m_Stages[stage].pSpecializationInfo = nullptr;
        const std::uint64_t mask = m_SpecializationMasks[stage];
        if (mask == 0 || m_Modules[stage] == VK_NULL_HANDLE)
            continue;
        for (std::uint32_t k = 0; k < 64; ++k)
            if ((mask >> k) & 1)
                m_SpecializationEntries[stage].push_back({k, 4 * k, 4});
        VkSpecializationInfo& info = m_SpecializationInfos[stage];
        info.mapEntryCount = static_cast<std::uint32_t>(m_SpecializationEntries[stage].size());
        info.pMapEntries = m_SpecializationEntries[stage].data();
        info.dataSize = 4 * m_SpecializationValues.size();
        info.pData = m_SpecializationValues.data();
        m_Stages[stage].pSpecializationInfo = &info;
    }
}

VkPipeline GpuProgramVK::GetPipeline(const GraphicsPipelineKey& key, VKRenderPassCache& renderPasses)
{
    if (m_Empty)
        return VK_NULL_HANDLE;
    return m_Pipelines.FindOrCreate(key, &CreateGraphicsPipeline, &renderPasses);
}

GpuProgramVK* CreateGpuProgramVK(const void* data, std::size_t size, VulkanProgramCreation& creation,
                                 CreateGpuProgramOutput& output)
{
    output.parameters = creation.parameters;
    creation.parameters = nullptr;
    const GpuProgramParameters* layoutParameters =
        output.parameters != nullptr ? output.parameters : creation.storedParameters;
    // A slot without code: the shader's stages travel in the program data of its vertex slot, the
    // one program a draw binds (as a combined GLSL text leaves the fragment slot empty). It stays
    // supported so that the pass keeps it.
    if (data == nullptr || size == 0)
        return CreateStagelessProgram();
    if (size < kVulkanProgramHeaderSize)
        return CreateUnsupportedProgram();
    const VkPhysicalDeviceFeatures& features = GetVulkanContext().enabledFeatures;
    if (layoutParameters != nullptr && features.imageCubeArray != VK_TRUE)
        for (const TextureParameter& texture : layoutParameters->GetTextureParams())
            if (texture.dimension == kTexDimCubeArray)
                return CreateUnsupportedProgram();
    const std::uint32_t flags = ReadU32(data, 0);
    if ((flags & kVulkanProgramClipDistanceFlag) != 0 && features.shaderClipDistance != VK_TRUE)
        return CreateUnsupportedProgram();

    const VkDevice device = GetVulkanContext().device;
    VkPipelineShaderStageCreateInfo stages[kVulkanStageCount] = {};
    VkShaderModule modules[kVulkanStageCount] = {};
    std::int32_t pushConstantCode = -1;
    bool failed = false;
    dynamic_array<std::uint32_t> words(kMemGfxDevice);
    for (int stage = 0; stage < kVulkanStageCount && !failed; ++stage)
    {
        if (!DecodeVulkanProgramStage(data, size, stage, words))
        {
            failed = true;
            break;
        }
        if (words.empty())
            continue;
        if (!DeviceHasStageFeature(features, stage))
        {
            failed = true;
            break;
        }
        if (stage == kVulkanStageFragment && GetVulkanCaps().pushConstantMode != 0)
            pushConstantCode =
                ConvertUniformBlockToPushConstants(words, GetVulkanCaps().properties.limits.maxPushConstantsSize, nullptr);
        modules[stage] = CreateShaderModule(device, words);
        failed = modules[stage] == VK_NULL_HANDLE;
        stages[stage].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[stage].stage = kStageBits[stage];
        stages[stage].module = modules[stage];
        stages[stage].pName = "main";
    }
    if (failed)
    {
        for (VkShaderModule module : modules)
            if (module != VK_NULL_HANDLE)
                g_VulkanAPI.vkDestroyShaderModule(device, module, nullptr);
        return CreateUnsupportedProgram();
    }

    GpuProgramVK* program = MOXEL_NEW(GpuProgramVK, kMemGfxDevice, device, stages, modules, flags, pushConstantCode);
    if (layoutParameters == nullptr)
        layoutParameters = CreateGpuProgramParameters(output);
    program->SetVertexInputs(creation.vertexInputs);
    if (layoutParameters == nullptr || !program->BuildBindingLayout(*layoutParameters))
    {
        MOXEL_DELETE(program, kMemGfxDevice);
        return CreateUnsupportedProgram();
    }
    return program;
}

GpuProgram* CreateGpuProgramFromDeviceRequest(int /*programType*/, const char* source, CreateGpuProgramOutput& output)
{
    VulkanProgramCreation creation;
    creation.storedParameters = output.storedParameters;
    if (output.attributeSlots != nullptr)
        std::copy(output.attributeSlots, output.attributeSlots + kVulkanVertexInputCount, creation.vertexInputs);
    return CreateGpuProgramVK(source, output.sourceSize, creation, output);
}
