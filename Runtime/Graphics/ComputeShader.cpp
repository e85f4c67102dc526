#include "Runtime/Graphics/ComputeShader.h"

#include <cstring>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
constexpr ClassID kComputeShaderClassID = 72;

void RegisterComputeShaderFactoryEntry(void*)
{
    ComputeShader::RegisterFactory();
}

void RemoveComputeShaderFactoryEntry(void*)
{
    AttachCoreClassFactory(kComputeShaderClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_ComputeShaderFactoryEntry(&RegisterComputeShaderFactoryEntry,
                                                                &RemoveComputeShaderFactoryEntry);

const ComputeShaderVariant& EmptyVariant()
{
    static const ComputeShaderVariant empty;
    return empty;
}

int ActiveRenderer()
{
    const GfxDevice* device = GetCurrentGfxDeviceOrMain();
    return static_cast<int>(device != nullptr ? device->GetRenderer() : kGfxRendererNull);
}

int ActiveGLLevel()
{
    return GetGraphicsCaps()->gles.glContextLevel;
}

// The OpenGL levels split into the ES family (1-4) and the desktop family (5-12).
bool SameLevelFamily(int a, int b)
{
    const bool esA = a >= 1 && a <= 4;
    const bool esB = b >= 1 && b <= 4;
    return esA == esB;
}

ComputeShaderVariant& AppendEmptyVariant(dynamic_array<ComputeShaderVariant>& variants, int renderer, int level)
{
    ComputeShaderVariant& added = *variants.emplace_back();
    added.targetRenderer = renderer;
    added.targetLevel = level;
    return added;
}
} // namespace

std::int64_t ComputeParamByteSize(const ComputeShaderParam& param)
{
    const std::int64_t columns = param.colCount;
    if (param.rowCount > 1)
        return param.arraySize > 0 ? param.arraySize * columns * 16 : columns * 16;
    return param.arraySize > 0 ? std::int64_t(param.arraySize) * 16 : columns * 4;
}

ComputeShader::ComputeShader(MemLabelIdentifier label) : NamedObject(label) {}

ComputeShader::~ComputeShader() = default;

bool ComputeShader::RegisterFactory()
{
    return AttachCoreClassFactory(kComputeShaderClassID, &ProduceClassObject<ComputeShader>,
                                  static_cast<std::int32_t>(sizeof(ComputeShader)));
}

ComputeShaderVariant& ComputeShader::FindVariantForDevice()
{
    const int renderer = ActiveRenderer();
    if (!IsOpenGLRenderer(renderer))
    {
        for (ComputeShaderVariant& variant : m_Variants)
            if (variant.targetRenderer == renderer)
                return variant;
        return AppendEmptyVariant(m_Variants, renderer, 0);
    }
    const int level = ActiveGLLevel();
    ComputeShaderVariant* fallback = nullptr;
    for (ComputeShaderVariant& variant : m_Variants)
    {
        if (variant.targetRenderer != renderer)
            continue;
        if (variant.targetLevel == level)
            return variant;
        if (variant.targetLevel < level && SameLevelFamily(variant.targetLevel, level) &&
            (fallback == nullptr || variant.targetLevel > fallback->targetLevel))
            fallback = &variant;
    }
    return fallback != nullptr ? *fallback : AppendEmptyVariant(m_Variants, renderer, level);
}

ComputeShaderVariant& ComputeShader::FindVariant(int renderer, int level)
{
    if (renderer == kGfxRendererCount)
        return FindVariantForDevice();
    const bool levelled = IsOpenGLRenderer(renderer);
    for (ComputeShaderVariant& variant : m_Variants)
        if (variant.targetRenderer == renderer && (!levelled || variant.targetLevel == level))
            return variant;
    return AppendEmptyVariant(m_Variants, renderer, levelled ? level : 0);
}

const ComputeShaderVariant& ComputeShader::LoadedVariant() const
{
    return m_VariantIndex >= 0 && m_VariantIndex < static_cast<int>(m_Variants.size()) ? m_Variants[m_VariantIndex]
                                                                                       : EmptyVariant();
}

// The binding tables hold 16 entries of each kind, and every parameter must lie inside its
// buffer: a stored variant that breaks either would have its tables or the staging block written
// past their ends.
bool ComputeShader::VariantFitsTables(const ComputeShaderVariant& variant) const
{
    const char* problem = nullptr;
    if (variant.constantBuffers.size() > kMaxComputeBindings)
        problem = "more than 16 constant buffers";
    for (const ComputeShaderKernel& kernel : variant.kernels)
        if (kernel.textures.size() > kMaxComputeBindings || kernel.builtinSamplers.size() > kMaxComputeBindings ||
            kernel.inBuffers.size() > kMaxComputeBindings || kernel.outBuffers.size() > kMaxComputeBindings)
            problem = "a kernel with more than 16 textures, samplers or buffers";
    for (const ComputeShaderCB& buffer : variant.constantBuffers)
    {
        if (buffer.byteSize < 0)
            problem = "a constant buffer of negative size";
        for (const ComputeShaderParam& param : buffer.params)
        {
            const std::int64_t size = ComputeParamByteSize(param);
            if (param.offset < 0 || param.arraySize < 0 || param.colCount < 0 || size < 0 ||
                param.offset + size > buffer.byteSize)
                problem = "a parameter outside its constant buffer";
        }
    }
    if (problem == nullptr)
        return true;
    ErrorStringObject(FormatString("Compute shader '%s' has %s; it has no kernels on this device", GetName(), problem)
                          .c_str(),
                      GetInstanceID());
    return false;
}

void ComputeShader::CreateRuntimeState()
{
    ComputeShaderVariant& variant = FindVariantForDevice();
    m_VariantIndex = static_cast<int>(&variant - m_Variants.data());
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    // The OpenGL device rebuilds the constant buffers from the linked programs. Without a device no
    // program is made: every dispatch then reports its kernel as invalid.
    if (device != nullptr && IsOpenGLRenderer(device->GetRenderer()))
        variant.constantBuffers.clear();

    m_Kernels.clear();
    m_KernelCount = static_cast<int>(variant.kernels.size());
    m_Kernels.resize(variant.kernels.size());
    for (std::size_t i = 0; i < variant.kernels.size(); ++i)
    {
        ComputeShaderKernel& kernel = variant.kernels[i];
        ComputeKernelState& state = m_Kernels[i];
        if (device == nullptr)
            continue;
        state.program = device->CreateComputeProgram(kernel.code.data(), kernel.code.size());
        device->ResolveComputeProgramResources(state.program, kernel, variant.constantBuffers, state.uniforms,
                                              variant.resourcesResolved ? 1 : 0);
    }
    if (!VariantFitsTables(variant))
    {
        // Nothing of the variant is used: its programs go back at once.
        for (ComputeKernelState& state : m_Kernels)
            if (device != nullptr)
                device->DestroyComputeProgram(state.program);
        m_Kernels.clear();
        m_KernelCount = 0;
        m_CBCount = 0;
        m_ConstantData.clear();
        m_ConstantDataSize = 0;
        m_DirtyMask = 0;
        m_VariantIndex = -1;
        return;
    }

    for (std::size_t i = 0; i < variant.kernels.size(); ++i)
    {
        const ComputeShaderKernel& kernel = variant.kernels[i];
        ComputeKernelState& state = m_Kernels[i];
        for (std::int32_t& bindPoint : state.cbBindPoints)
            bindPoint = -1;
        for (const ComputeShaderResource& cb : kernel.cbs)
            for (std::size_t b = 0; b < variant.constantBuffers.size(); ++b)
                if (variant.constantBuffers[b].name == cb.name)
                {
                    state.cbBindPoints[b] = cb.bindPoint;
                    break;
                }
        for (std::size_t k = 0; k < kernel.textures.size(); ++k)
        {
            state.textureBindPoints[k] = kernel.textures[k].bindPoint;
            state.textureDimensions[k] = kTexDim2D;
        }
        for (std::size_t k = 0; k < kernel.builtinSamplers.size(); ++k)
            state.builtinSamplers[k] = (kernel.builtinSamplers[k].sampler << 16) |
                                       static_cast<std::uint32_t>(kernel.builtinSamplers[k].bindPoint);
        for (std::size_t k = 0; k < kernel.inBuffers.size(); ++k)
        {
            state.inBufferBindPoints[k] = kernel.inBuffers[k].bindPoint;
            state.inBufferCounters[k] = kernel.inBuffers[k].counter;
        }
        for (std::size_t k = 0; k < kernel.outBuffers.size(); ++k)
        {
            state.outBindPoints[k] = kernel.outBuffers[k].bindPoint & ~kComputeOutputIsTexture;
            state.outCounters[k] = kernel.outBuffers[k].counter;
            state.outTextureDimensions[k] = kTexDim2D;
        }
    }

    m_DirtyMask = 0;
    m_CBCount = static_cast<int>(variant.constantBuffers.size());
    std::uint32_t total = 0;
    for (int i = 0; i < m_CBCount; ++i)
    {
        m_CBSizes[i] = static_cast<std::uint32_t>(variant.constantBuffers[i].byteSize);
        m_CBOffsets[i] = total;
        total += m_CBSizes[i];
    }
    m_ConstantDataSize = total;
    m_ConstantData.clear();
    m_ConstantData.resize(total, 0);
    if (device != nullptr)
        device->CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);
}

void ComputeShader::DestroyRuntimeState()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    for (ComputeKernelState& state : m_Kernels)
    {
        if (device != nullptr)
            device->DestroyComputeProgram(state.program);
        state.uniforms.clear();
    }
    if (device != nullptr)
        device->DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    for (ComputeConstantBufferHandle& handle : m_CBHandles)
        handle = ComputeConstantBufferHandle{};
}

void ComputeShader::FreeRuntimeState()
{
    m_Kernels.clear();
    m_KernelCount = 0;
    m_ConstantData.clear();
    m_ConstantDataSize = 0;
    m_DirtyMask = 0;
    m_CBCount = 0;
    m_VariantIndex = -1;
}

void ComputeShader::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    DestroyRuntimeState();
    FreeRuntimeState();
    CreateRuntimeState();
}

void ComputeShader::CleanupBeforeDelete()
{
    DestroyRuntimeState();
    Super::CleanupBeforeDelete();
}

const ComputeKernelState* ComputeShader::GetKernelState(int index) const
{
    return index >= 0 && index < m_KernelCount ? &m_Kernels[index] : nullptr;
}

ComputeKernelState* ComputeShader::KernelOrNull(std::uint32_t index)
{
    return index < static_cast<std::uint32_t>(m_KernelCount) ? &m_Kernels[index] : nullptr;
}
