// What scripts and command buffers do with a loaded ComputeShader: kernels found by name, values
// staged in the constant-buffer block (or set on the device's plain uniforms), textures and
// buffers recorded per kernel, and dispatches that bind it all and upload what is dirty.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ComputeShader.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
const char* NameText(int name)
{
    FastPropertyName property;
    property.index = name;
    return property.GetName();
}
} // namespace

int ComputeShader::FindKernel(int name)
{
    const ComputeShaderVariant& variant = LoadedVariant();
    for (std::size_t i = 0; i < variant.kernels.size() && i < static_cast<std::size_t>(m_KernelCount); ++i)
        if (variant.kernels[i].name == name)
            return static_cast<int>(i);
    ErrorStringObject(FormatString("Kernel '%s' not found", NameText(name)).c_str(), GetInstanceID());
    return -1;
}

bool ComputeShader::HasKernel(int name)
{
    const ComputeShaderVariant& variant = LoadedVariant();
    return std::any_of(variant.kernels.begin(), variant.kernels.end(),
                       [name](const ComputeShaderKernel& kernel) { return kernel.name == name; });
}

bool ComputeShader::GetKernelThreadGroupSizes(std::uint32_t index, std::uint32_t& x, std::uint32_t& y,
                                              std::uint32_t& z)
{
    if (KernelOrNull(index) == nullptr)
        return false;
    const std::uint32_t* size = LoadedVariant().kernels[index].threadGroupSize;
    x = size[0];
    y = size[1];
    z = size[2];
    return true;
}

bool ComputeShader::SetValueParam(int name, int byteCount, const void* source)
{
    if (source == nullptr || byteCount <= 0)
        return true;
    const ComputeShaderVariant& variant = LoadedVariant();
    for (int i = 0; i < m_CBCount; ++i)
    {
        for (const ComputeShaderParam& param : variant.constantBuffers[i].params)
        {
            if (param.name != name)
                continue;
            // Loading checked that the parameter lies inside its buffer.
            const std::int64_t size = std::min<std::int64_t>(byteCount, ComputeParamByteSize(param));
            m_DirtyMask |= 1u << i;
            std::memcpy(m_ConstantData.data() + m_CBOffsets[i] + param.offset, source, static_cast<std::size_t>(size));
            return true;
        }
    }
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return true;
    for (int k = 0; k < m_KernelCount; ++k)
    {
        ComputeKernelState& kernel = m_Kernels[k];
        for (const ComputeUniform& uniform : kernel.uniforms)
            if (uniform.name == name)
                device->SetComputeUniform(kernel.program, uniform, std::max(uniform.arraySize, 1),
                                          static_cast<std::size_t>(byteCount), source);
    }
    return true;
}

bool ComputeShader::SetTextureParam(std::uint32_t index, int name, TextureID texture, int dimension)
{
    ComputeKernelState* kernel = KernelOrNull(index);
    if (kernel == nullptr)
        return false;
    if (texture != 0)
    {
        // A memoryless colour buffer has nothing a kernel could read or write.
        const Texture* found = Texture::FindTextureByID(texture);
        if (found != nullptr && found->IsDerivedFrom<RenderTexture>() &&
            static_cast<const RenderTexture*>(found)->IsMemoryless())
            return true;
    }
    const ComputeShaderKernel& record = LoadedVariant().kernels[index];
    for (std::size_t k = 0; k < record.textures.size(); ++k)
        if (record.textures[k].name == name)
        {
            kernel->textureIDs[k] = texture;
            kernel->textureDimensions[k] = dimension;
        }
    for (std::size_t k = 0; k < record.outBuffers.size(); ++k)
        if (record.outBuffers[k].name == name)
        {
            kernel->outTextureIDs[k] = texture;
            kernel->outBindPoints[k] |= kComputeOutputIsTexture;
            kernel->outTextureDimensions[k] = dimension;
            break;
        }
    return true;
}

bool ComputeShader::SetBufferParam(std::uint32_t index, int name, ComputeBufferID buffer)
{
    ComputeKernelState* kernel = KernelOrNull(index);
    if (kernel == nullptr)
    {
        ErrorStringObject(FormatString("Kernel index (%i) out of range", static_cast<int>(index)).c_str(),
                          GetInstanceID());
        return false;
    }
    const ComputeShaderKernel& record = LoadedVariant().kernels[index];
    for (std::size_t k = 0; k < record.inBuffers.size(); ++k)
        if (record.inBuffers[k].name == name)
        {
            kernel->inBufferIDs[k] = buffer;
            break;
        }
    for (std::size_t k = 0; k < record.outBuffers.size(); ++k)
        if (record.outBuffers[k].name == name)
        {
            kernel->outBufferIDs[k] = buffer;
            kernel->outBindPoints[k] &= ~kComputeOutputIsTexture;
            break;
        }
    return true;
}

bool ComputeShader::BindKernelResources(std::uint32_t index)
{
    ComputeKernelState* kernel = KernelOrNull(index);
    if (kernel == nullptr)
    {
        ErrorStringObject(FormatString("Kernel index (%i) out of range", static_cast<int>(index)).c_str(),
                          GetInstanceID());
        return false;
    }
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (!kernel->program.IsValid() || device == nullptr)
    {
        ErrorStringObject(FormatString("Kernel at index (%i) is invalid", static_cast<int>(index)).c_str(),
                          GetInstanceID());
        return false;
    }
    device->SetComputeProgram(kernel->program);
    device->UpdateComputeConstantBuffers(m_CBCount, m_CBHandles, m_DirtyMask, m_ConstantDataSize,
                                         m_ConstantData.data(), m_CBSizes, m_CBOffsets, kernel->cbBindPoints);

    // The devices take the textures a kernel reads and every buffer slot in one list; an output
    // slot that holds a texture has no buffer to bind.
    const ComputeShaderKernel& record = LoadedVariant().kernels[index];
    TextureBinding textures[kMaxComputeBindings];
    const int textureCount = static_cast<int>(record.textures.size());
    for (int k = 0; k < textureCount; ++k)
        textures[k] = TextureBinding{kernel->textureBindPoints[k], -1, kernel->textureIDs[k]};
    ComputeBufferID buffers[2 * kMaxComputeBindings];
    int bindPoints[2 * kMaxComputeBindings];
    int bufferCount = 0;
    for (std::size_t k = 0; k < record.inBuffers.size(); ++k, ++bufferCount)
    {
        buffers[bufferCount] = kernel->inBufferIDs[k];
        bindPoints[bufferCount] = kernel->inBufferBindPoints[k];
    }
    for (std::size_t k = 0; k < record.outBuffers.size(); ++k)
    {
        if ((kernel->outBindPoints[k] & kComputeOutputIsTexture) != 0)
            continue;
        buffers[bufferCount] = kernel->outBufferIDs[k];
        bindPoints[bufferCount++] = kernel->outBindPoints[k];
    }
    device->UpdateComputeResources(textureCount, textures, nullptr, bufferCount, buffers, bindPoints);
    return true;
}

bool ComputeShader::CanDispatch()
{
    if (GetGraphicsCaps()->HasShaderCapabilities(kShaderFeatureCompute) && GetCurrentGfxDeviceOrMain() != nullptr)
        return true;
    ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
    return false;
}

// A count of 0 runs nothing and a negative script count arrives as more than 2^31 groups: both are
// refused, as is any count past what the device can run.
bool ComputeShader::GroupCountsAllowed(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    const std::uint32_t* limit = GetGraphicsCaps()->computeGroupCountLimit;
    const std::uint32_t counts[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (counts[axis] >= 1 && counts[axis] <= limit[axis])
            continue;
        ErrorStringObject(FormatString("Thread group count (%u, %u, %u) must lie between 1 and the device's limit "
                                       "(%u, %u, %u)",
                                       x, y, z, limit[0], limit[1], limit[2])
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    return true;
}

void ComputeShader::ClearDirtyBitsOf(const ComputeKernelState& kernel)
{
    for (int i = 0; i < m_CBCount; ++i)
        if (kernel.cbBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

bool ComputeShader::Dispatch(std::uint32_t index, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    if (!CanDispatch() || !GroupCountsAllowed(x, y, z) || !BindKernelResources(index))
        return false;
    GfxDevice& device = *GetCurrentGfxDeviceOrMain();
    const ComputeKernelState& kernel = m_Kernels[index];
    device.DispatchComputeProgram(kernel.program, x, y, z);
    ClearDirtyBitsOf(kernel);
    return true;
}

bool ComputeShader::DispatchIndirect(std::uint32_t index, ComputeBufferID arguments, std::uint32_t offset)
{
    if (!CanDispatch())
        return false;
    if (arguments == 0 || offset % 4 != 0)
    {
        ErrorStringObject(FormatString("DispatchIndirect needs an arguments buffer and a byte offset that is a "
                                       "multiple of 4 (offset %u)",
                                       offset)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    if (!BindKernelResources(index))
        return false;
    GfxDevice& device = *GetCurrentGfxDeviceOrMain();
    const ComputeKernelState& kernel = m_Kernels[index];
    device.DispatchComputeProgramIndirect(kernel.program, arguments, offset);
    ClearDirtyBitsOf(kernel);
    return true;
}
