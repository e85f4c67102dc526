#pragma once
// ComputeShader (ClassID 72): the asset of GPU compute programs. It keeps one compiled form per
// graphics API and level (ComputeShaderVariant); on load it picks the variant for the active
// device, has the device make one program per kernel and stages the values of the variant's
// constant buffers in one zeroed block. Scripts and command buffers then find kernels, set values,
// textures and buffers, and dispatch; a dispatch uploads only the dirty constant buffers that its
// kernel reads. Main thread; device calls go to the calling thread's current device.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/ComputeShaderData.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// One compiled form of the shader: for a graphics API id (GfxDeviceRenderer) and, on the OpenGL
// family, a context level (1-4 ES 2.0 to 3.1 AEP, 5-12 core 3.2 to 4.5; 0 elsewhere).
struct ComputeShaderVariant
{
    std::int32_t targetRenderer = 0;
    std::int32_t targetLevel = 0;
    dynamic_array<ComputeShaderKernel> kernels{kMemShader};
    ComputeShaderConstantBuffers constantBuffers{kMemShader};
    // False asks the device to derive the kernels' bind points from the compiled programs.
    bool resourcesResolved = false;
    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The binding tables of one kernel, filled at load from its stored record.
constexpr int kMaxComputeBindings = 16;
struct ComputeKernelState
{
    ComputeProgramHandle program;
    std::int32_t cbBindPoints[kMaxComputeBindings] = {};     // per constant buffer of the variant; -1 unread
    std::int32_t textureBindPoints[kMaxComputeBindings] = {}; // per entry of textures
    TextureID textureIDs[kMaxComputeBindings] = {};
    std::int32_t textureDimensions[kMaxComputeBindings] = {};
    std::uint32_t builtinSamplers[kMaxComputeBindings] = {}; // sampler << 16 | bind point
    std::int32_t inBufferBindPoints[kMaxComputeBindings] = {};
    ComputeBufferCounter inBufferCounters[kMaxComputeBindings] = {};
    ComputeBufferID inBufferIDs[kMaxComputeBindings] = {};
    // Bit 31 set: the output slot holds a texture, else a buffer.
    std::int32_t outBindPoints[kMaxComputeBindings] = {};
    ComputeBufferCounter outCounters[kMaxComputeBindings] = {};
    ComputeBufferID outBufferIDs[kMaxComputeBindings] = {};
    TextureID outTextureIDs[kMaxComputeBindings] = {};
    std::int32_t outTextureDimensions[kMaxComputeBindings] = {};
    ComputeShaderParameters uniforms{kMemShader}; // the device's records of the program's plain uniforms
};

constexpr std::int32_t kComputeOutputIsTexture = static_cast<std::int32_t>(0x80000000u);

class ComputeShader : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(ComputeShader, NamedObject, 72)

    explicit ComputeShader(MemLabelIdentifier label);
    ~ComputeShader() override;
    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // Releases the old runtime state and builds a fresh, zeroed one for the active device.
    void AwakeFromLoad(int awakeMode) override;
    void CleanupBeforeDelete() override;

    // The variant for the active device, or for an explicit renderer and level (renderer
    // kGfxRendererCount stands for the active device). Without one an empty variant is appended.
    ComputeShaderVariant& FindVariantForDevice();
    ComputeShaderVariant& FindVariant(int renderer, int level);
    void CreateRuntimeState();
    void DestroyRuntimeState();

    dynamic_array<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    int GetKernelCount() const { return m_KernelCount; }
    const ComputeKernelState* GetKernelState(int index) const;
    std::uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const std::uint8_t* GetConstantData() const { return m_ConstantData.data(); }
    std::uint32_t GetConstantDataSize() const { return m_ConstantDataSize; }

    // Kernels by name: FindKernel logs "Kernel '%s' not found" and gives -1 when none has it.
    int FindKernel(int name);
    bool HasKernel(int name);
    bool GetKernelThreadGroupSizes(std::uint32_t index, std::uint32_t& x, std::uint32_t& y, std::uint32_t& z);

    // Copies at most the parameter's size of bytes into the first constant-buffer parameter of the
    // name (marking its buffer dirty), else sets every plain uniform of that name on the device.
    bool SetValueParam(int name, int byteCount, const void* source);
    bool SetTextureParam(std::uint32_t index, int name, TextureID texture, int dimension);
    bool SetBufferParam(std::uint32_t index, int name, ComputeBufferID buffer);
    bool BindKernelResources(std::uint32_t index);
    // Group counts run from 1 to the device's limit on each axis; indirect arguments sit at an
    // offset that is a multiple of 4 in a buffer that exists.
    bool Dispatch(std::uint32_t index, std::uint32_t x, std::uint32_t y, std::uint32_t z);
    bool DispatchIndirect(std::uint32_t index, ComputeBufferID arguments, std::uint32_t offset);

    // Attaches the factory (alignment 16, the requested label) to the record of ClassID 72.
    static bool RegisterFactory();

private:
    void FreeRuntimeState();
    // The variant the runtime state was built from (an empty one before the first load).
    const ComputeShaderVariant& LoadedVariant() const;
    ComputeKernelState* KernelOrNull(std::uint32_t index);
    bool CanDispatch();
    bool GroupCountsAllowed(std::uint32_t x, std::uint32_t y, std::uint32_t z);
    void ClearDirtyBitsOf(const ComputeKernelState& kernel);
    bool VariantFitsTables(const ComputeShaderVariant& variant) const;

    dynamic_array<ComputeShaderVariant> m_Variants{kMemShader};
    // The runtime state: kept until the next load or destruction, emptied of device objects by
    // DestroyRuntimeState.
    dynamic_array<ComputeKernelState> m_Kernels{kMemShader};
    int m_KernelCount = 0;
    dynamic_array<std::uint8_t> m_ConstantData = dynamic_array<std::uint8_t>(kMemShader);
    std::uint32_t m_ConstantDataSize = 0;
    std::uint32_t m_DirtyMask = 0;
    std::uint32_t m_CBOffsets[kMaxComputeBindings] = {};
    std::uint32_t m_CBSizes[kMaxComputeBindings] = {};
    ComputeConstantBufferHandle m_CBHandles[kMaxComputeBindings] = {};
    int m_CBCount = 0;
    // The variant the state was built from; -1 before the first load.
    int m_VariantIndex = -1;
};

// The bytes a constant-buffer parameter takes in the staging block: a 16-byte register per array
// element or matrix column, else 4 bytes per component.
std::int64_t ComputeParamByteSize(const ComputeShaderParam& param);
