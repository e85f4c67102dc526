#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/DisplayListPatches.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/GfxDevice/Threaded/ThreadedStream.h"
#include "Runtime/Logging/LogAssert.h"

GfxDisplayList::GfxDisplayList(MemLabelIdentifier label, const char* bytes, std::uint32_t size,
                               const ClientRecordingContext& context)
    : m_Label(label), m_ShadersSet(context.shadersSet), m_StencilRefBits(context.stencilRefBits)
{
    if (size > 0 && m_Bytes.resize(size))
        std::memcpy(m_Bytes.data(), bytes, size);
    std::memcpy(m_ShaderActive, context.shaderActive, sizeof(m_ShaderActive));
    AppendPatches(m_Patches, context.patches, 0);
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

void GfxDisplayList::Call(const ShaderPropertyStore* properties)
{
    GfxDevice* device = GetCurrentGfxDevice();
    GfxDeviceClient* client = device != nullptr ? device->AsDeviceClient() : nullptr;
    if (client == nullptr)
    {
        ErrorString("A display list can only be played through the threaded device client");
        return;
    }
    CallOn(*client, GetPropertySheetView(properties));
}

void GfxDisplayList::CallOn(GfxDeviceClient& client, const ShaderPropertySheetView& sheet)
{
    client.PlayDisplayList(*this, sheet);
    if (m_ShadersSet)
        client.SetRecordedShaderStages(m_ShaderActive);
    client.SetStencilRefBits(m_StencilRefBits);
}

bool GfxDisplayList::WritePatchValues(ThreadedStreamWriter& writer, const ShaderPropertySheetView& sheet,
                                      const BuiltinShaderParamValues& builtins) const
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        if (m_Patches.patches[kind].empty())
            continue;
        const std::uint64_t bytes = PatchValueBytes(m_Patches, kind);
        void* values = bytes <= kThreadedStreamMaxBlock ? writer.AllocateRecord(static_cast<std::uint32_t>(bytes)) : nullptr;
        if (values == nullptr)
            return false;
        FetchPatchValues(m_Patches, kind, sheet, builtins, static_cast<std::uint8_t*>(values));
    }
    return true;
}

std::uint64_t GfxDisplayList::GetLargestPatchItem() const
{
    std::uint64_t largest = 0;
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        if (!m_Patches.patches[kind].empty())
            largest = std::max(largest, PatchValueBytes(m_Patches, kind));
    return largest;
}

bool GfxDisplayList::ApplyPatchValues(ThreadedStreamReader& reader)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        if (m_Patches.patches[kind].empty())
            continue;
        // Everything before is read: its room goes back to the writer, so that an item as large as
        // half the ring always finds room.
        reader.Release();
        const void* values = reader.ReadInline(PatchValueBytes(m_Patches, kind));
        if (values == nullptr ||
            !ScatterPatchValues(m_Patches, kind, static_cast<const std::uint8_t*>(values), m_Bytes.data(), m_Bytes.size()))
            return false;
    }
    return true;
}

void GfxDisplayList::PatchInPlace(const ShaderPropertySheetView& sheet, const BuiltinShaderParamValues& builtins)
{
    dynamic_array<std::uint8_t> values(kMemTempAlloc);
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        if (m_Patches.patches[kind].empty() || !values.resize(PatchValueBytes(m_Patches, kind)))
            continue;
        FetchPatchValues(m_Patches, kind, sheet, builtins, values.data());
        if (!ScatterPatchValues(m_Patches, kind, values.data(), m_Bytes.data(), m_Bytes.size()))
            ErrorString("A display-list patch lies outside the recorded commands: it is skipped");
    }
}
