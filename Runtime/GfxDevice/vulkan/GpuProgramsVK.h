#pragma once
// The Vulkan device's GPU program: up to five SPIR-V stages (vertex, fragment, hull, domain,
// geometry) with their shader modules, the descriptor-set layouts and pipeline layout derived from
// the program's parameters, the vertex-input locations, the keyword expressions that select
// specialization constants, and the table of pipelines built for it. CreateGpuProgramVK makes one
// from Vulkan program data: a 44-byte header (a flags word, then an offset and a size per stage,
// from the start of the data) and each stage's SMOL-V encoded SPIR-V. A program that cannot be made
// comes back as the unsupported program, which owns no Vulkan object.
//
// Parameters name their places with binding codes (BindingCode.h): a constant buffer's bindIndex,
// a texture's textureUnit, a buffer's binding, a random-write parameter's index (its random-write
// slot in originalIndex), and, for the global value parameters, their index. Every global value
// parameter is an expression parameter: its name is the expression's source text in base64 made
// identifier-safe ("XA" for "+", "XB" for "/", "XC" for "=", "X" then any other character for that
// character), and its code's slot is the expression's position.
//
// Created and destroyed on the device's thread; GetPipeline is safe on any recording thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/vulkan/BindingCode.h"
#include "Runtime/GfxDevice/vulkan/PipelineTable.h"
#include "Runtime/GfxDevice/vulkan/VKProgramResources.h"
#include "Runtime/GfxDevice/vulkan/VKPropertyNames.h"
#include "Runtime/ShaderExpression/ExpressionVariableTable.h"

class ConstantBufferSet;
class ExpressionEvaluator;
class GpuProgramParameters;
class VKRenderPassCache;

enum VulkanProgramStage
{
    kVulkanStageVertex = 0,
    kVulkanStageFragment = 1,
    kVulkanStageHull = 2,
    kVulkanStageDomain = 3,
    kVulkanStageGeometry = 4,
    kVulkanStageCount = 5,
};

constexpr std::size_t kVulkanProgramHeaderSize = 44;
constexpr std::uint32_t kVulkanProgramClipDistanceFlag = 4;
constexpr int kVulkanVertexInputCount = 8;
constexpr int kVulkanRandomWriteCount = 8;

// Stage s of the program data decoded into SPIR-V words; empty for an absent stage, and for a stage
// whose code lies outside the data or does not decode (false then).
bool DecodeVulkanProgramStage(const void* data, std::size_t size, int stage, dynamic_array<std::uint32_t>& words);


// The source text of an expression parameter's name: the escapes undone, then base64 (standard
// alphabet; "=" ends the data, other characters are skipped).
core::string DecodeExpressionParameterName(const char* name);

// Where an expression variable's value comes from: a member of one of the program's constant
// buffers (-1 when none was found).
struct ExpressionVariableBinding
{
    std::int32_t nameID;
    std::int32_t constantBuffer;
    std::int32_t offset;
    std::int32_t variableIndex;
    std::int32_t valueType; // ExpressionBaseType of the evaluator
    std::int32_t componentCount;
};

// What the shader subsystem hands over with the program data: the program's parameters, either
// handed over (their ownership passes to the output) or stored with the program and only read
// while it is made, and the vertex-input location of each ShaderChannel (-1 unused).
struct VulkanProgramCreation
{
    GpuProgramParameters* parameters = nullptr;
    const GpuProgramParameters* storedParameters = nullptr;
    std::int32_t vertexInputs[kVulkanVertexInputCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

class GpuProgramVK : public GpuProgram, public VKProgramResources
{
public:
    // The unsupported program.
    GpuProgramVK();
    GpuProgramVK(VkDevice device, const VkPipelineShaderStageCreateInfo (&stages)[kVulkanStageCount],
                 const VkShaderModule (&modules)[kVulkanStageCount], std::uint32_t flags,
                 std::int32_t pushConstantCode);
    ~GpuProgramVK() override;

    // Fills the layouts, expressions and vertex inputs from the parameters; false when they cannot
    // be laid out (a set, slot, expression position or random-write index out of range, two
    // resources at one binding, or Vulkan refusing a layout).
    bool BuildBindingLayout(const GpuProgramParameters& parameters);

    // The pipeline of the key, made at its first use; null when it cannot be made.
    VkPipeline GetPipeline(const GraphicsPipelineKey& key, VKRenderPassCache& renderPasses);

    // Evaluates the expressions against the variables' current values in the constant buffers: bit
    // k of the mask is expression k's outcome. A program without expressions leaves the mask alone;
    // a variable whose member does not lie inside its buffer reads as zero.
    void EvaluateExpressions(const ConstantBufferSet& buffers, std::uint64_t& mask) const;
    // Specialization value i becomes 1 for each set bit i of the mask (the others 0).
    void SetSpecializationValues(std::uint64_t mask);
    // The stages with the specialization of the variant, for pipeline creation.
    const VkPipelineShaderStageCreateInfo& GetStageCreateInfo(int stage) const { return m_Stages[stage]; }
    bool HasStage(int stage) const { return m_Modules[stage] != VK_NULL_HANDLE; }

    bool IsEmpty() const { return m_Empty; }
    std::uint32_t GetFlags() const { return m_Flags; }
    std::int32_t GetPushConstantCode() const { return m_PushConstantCode; }
    std::int32_t GetPushConstantBuffer() const { return m_PushConstantBuffer; }
    std::uint32_t GetConstantBufferSpace() const { return m_ConstantBufferSpace; }
    const std::int32_t* GetVertexInputs() const { return m_VertexInputs; }
    std::uint8_t GetInputMask() const { return m_InputMask; }
    std::uint64_t GetSpecializationMask(int stage) const { return m_SpecializationMasks[stage]; }
    const dynamic_array<ExpressionEvaluator*>& GetExpressions() const { return m_Expressions; }
    const dynamic_array<ExpressionVariableBinding>& GetVariableBindings() const { return m_VariableBindings; }
    BindingCode GetRandomWriteCode(int index) const { return m_RandomWriteCodes[index]; }
    const PipelineTable& GetPipelineTable() const { return m_Pipelines; }

    void SetVertexInputs(const std::int32_t (&inputs)[kVulkanVertexInputCount]);

private:
    bool BuildExpressions(const GpuProgramParameters& parameters);
    bool CreateSetLayouts(const void* bindingLists);
    void BuildSpecialization();
    void DestroyVulkanObjects();

    VkShaderModule m_Modules[kVulkanStageCount] = {};
    VkPipelineShaderStageCreateInfo m_Stages[kVulkanStageCount] = {};
    bool m_Empty;
    std::int32_t m_PushConstantCode = -1;
    std::int32_t m_PushConstantBuffer = -1;
    VkPushConstantRange m_PushConstantRange = {};
    std::uint32_t m_Flags = 0;
    PipelineTable m_Pipelines;
    std::uint32_t m_ConstantBufferSpace = 0;
    dynamic_array<std::uint32_t> m_SpecializationValues = dynamic_array<std::uint32_t>(kMemGfxDevice);
    std::uint64_t m_SpecializationMasks[kVulkanStageCount] = {};
    VkSpecializationInfo m_SpecializationInfos[kVulkanStageCount] = {};
    dynamic_array<VkSpecializationMapEntry> m_SpecializationEntries[kVulkanStageCount];
    dynamic_array<ExpressionEvaluator*> m_Expressions = dynamic_array<ExpressionEvaluator*>(kMemGfxDevice);
    ExpressionVariableTable m_Variables;
    dynamic_array<ExpressionVariableBinding> m_VariableBindings = dynamic_array<ExpressionVariableBinding>(kMemGfxDevice);
    std::uint64_t m_NameFilter = 0;
    std::int32_t m_VertexInputs[kVulkanVertexInputCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::uint8_t m_InputMask = 0;
    BindingCode m_RandomWriteCodes[kVulkanRandomWriteCount] = {};
};

// A program from Vulkan program data (never null): the unsupported program when the data is
// damaged, a stage cannot be decoded or made, the device lacks a feature the program needs, or the
// parameters cannot be laid out. The creation's parameters pass to output.parameters; without
// either kind of parameters the program is laid out from new empty ones, left in output.parameters.
GpuProgramVK* CreateGpuProgramVK(const void* data, std::size_t size, VulkanProgramCreation& creation,
                                 CreateGpuProgramOutput& output);

// The device's program factory (GpuProgramCreation.h) for type 25: the code by its size, laid out
// from the caller's stored parameters and attribute slots. Installed while a Vulkan device lives.
GpuProgram* CreateGpuProgramFromDeviceRequest(int programType, const char* source, CreateGpuProgramOutput& output);
