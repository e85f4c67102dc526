// What all sprite masks share: the two stencil states their nodes draw with (one per sorting
// entry: the back position raises the stencil value, the front position lowers it again, so the
// renderers in between see it raised), kept while a device exists, and the material of the mask
// shader, made once the player's graphics are up.

#include "Runtime/2D/SpriteMask.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLookup.h"

namespace
{
constexpr std::uint8_t kCompareAlways = 8;
constexpr std::uint8_t kStencilIncrementSaturate = 3;
constexpr std::uint8_t kStencilDecrementSaturate = 4;
constexpr int kMaskMaterialHideFlags = 61;

const DeviceStencilState* s_StencilStates[2] = {nullptr, nullptr};
InstanceID s_MaskMaterial = 0;

GfxStencilState MaskStencilState(std::uint8_t passOp)
{
    const GfxStencilFaceState face{kCompareAlways, passOp, 0, 0};
    return GfxStencilState{1, 0xFF, 0xFF, face, face};
}
} // namespace

void SpriteMask::CreateStencilStates()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    if (s_StencilStates[0] == nullptr)
        s_StencilStates[0] = device->CreateStencilState(MaskStencilState(kStencilIncrementSaturate));
    if (s_StencilStates[1] == nullptr)
        s_StencilStates[1] = device->CreateStencilState(MaskStencilState(kStencilDecrementSaturate));
}

void SpriteMask::ForgetStencilStates()
{
    s_StencilStates[0] = nullptr;
    s_StencilStates[1] = nullptr;
}

const DeviceStencilState* SpriteMask::GetStencilState(std::uint32_t entry)
{
    return entry < 2 ? s_StencilStates[entry] : nullptr;
}

void SpriteMask::InitializeMaskResources()
{
    CreateStencilStates();
    Shader* shader = Shader::Find(core::string("Sprites/Mask"));
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kMaskMaterialHideFlags) : nullptr;
    s_MaskMaterial = material != nullptr ? material->GetInstanceID() : 0;
}

InstanceID SpriteMask::GetMaskMaterial()
{
    return s_MaskMaterial;
}

void SpriteMask::RegisterResourceCallbacks()
{
    GetGlobalCallbackLists().playerGraphicsInitialized.Register(&SpriteMask::InitializeMaskResources);
    GetGfxDeviceCreateCallbacks().Register(&SpriteMask::CreateStencilStates);
    GetGfxDeviceDestroyCallbacks().Register(&SpriteMask::ForgetStencilStates);
}

void SpriteMask::CleanupClass()
{
    GetGfxDeviceCreateCallbacks().Unregister(&SpriteMask::CreateStencilStates);
    GetGfxDeviceDestroyCallbacks().Unregister(&SpriteMask::ForgetStencilStates);
    // The material itself goes with the other objects; its entry in the graphics list and the
    // renderer type stay registered, and the device's states are the device's.
    s_MaskMaterial = 0;
}
