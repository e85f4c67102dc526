#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

GfxDisplayList::GfxDisplayList(MemLabelIdentifier label, const char* bytes, std::uint32_t size,
                               const ClientRecordingContext& context)
    : m_Label(label), m_ShadersSet(context.shadersSet), m_StencilRefBits(context.stencilRefBits)
{
    if (size > 0 && m_Bytes.resize(size))
        std::memcpy(m_Bytes.data(), bytes, size);
    std::memcpy(m_ShaderActive, context.shaderActive, sizeof(m_ShaderActive));
    for (GfxDisplayList* called : context.calledLists)
        m_CalledLists.push_back(called);
}

GfxDisplayList::~GfxDisplayList()
{
    for (GfxDisplayList* called : m_CalledLists)
        called->Release();
}

void GfxDisplayList::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier label = m_Label;
        MOXEL_DELETE(this, label);
    }
}

void GfxDisplayList::Call(const ShaderPropertyStore*)
{
    GfxDevice* device = GetCurrentGfxDevice();
    GfxDeviceClient* client = device != nullptr ? device->AsDeviceClient() : nullptr;
    if (client == nullptr)
    {
        ErrorString("A display list can only be played through the threaded device client");
        return;
    }
    CallOn(*client);
}

void GfxDisplayList::CallOn(GfxDeviceClient& client)
{
    client.PlayDisplayList(*this);
    if (m_ShadersSet)
        client.SetRecordedShaderStages(m_ShaderActive);
    client.SetStencilRefBits(m_StencilRefBits);
}
