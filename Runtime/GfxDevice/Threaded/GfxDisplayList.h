#pragma once
// A display list: the commands the threaded device client recorded between BeginRecording and
// EndRecording, kept as bytes that the graphics worker plays back any number of times. A list
// lives while it has references: its owner's, and one for each call whose playback has not yet
// reached the list's closing command, and one for each list it is called in. The recorded bytes
// are shared by every call; values recorded from the global sheet or the built-ins are patched
// over before each playback with the values of that call.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/ParameterBlob.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"

class GfxDeviceClient;
class ShaderPropertyStore;
class ThreadedStreamReader;
class ThreadedStreamWriter;
struct BuiltinShaderParamValues;
struct ClientRecordingContext;

class GfxDisplayListBase
{
public:
    virtual ~GfxDisplayListBase() = default;
    // Plays the list once on the calling thread's device, with the global property sheet.
    virtual void Call(const ShaderPropertyStore* properties) = 0;
};

class GfxDisplayList : public GfxDisplayListBase
{
public:
    // Copies the recorded bytes, their patches and what the recording context knew of shaders
    // and stencil bits; one reference.
    GfxDisplayList(MemLabelIdentifier label, const char* bytes, std::uint32_t size,
                   const ClientRecordingContext& context);
    // Drops the references to the lists it calls.
    ~GfxDisplayList() override;
    GfxDisplayList(const GfxDisplayList&) = delete;
    GfxDisplayList& operator=(const GfxDisplayList&) = delete;

    void Call(const ShaderPropertyStore* properties) override;
    // Plays the list through that client (the calling thread's device for Call), with the
    // patched values taken from the sheet and the client's built-ins.
    void CallOn(GfxDeviceClient& client, const ShaderPropertySheetView& sheet);

    // A threaded call: the current values of every patch kind that has patches, one item each,
    // after the call command; false when the stream cannot take them.
    bool WritePatchValues(ThreadedStreamWriter& writer, const ShaderPropertySheetView& sheet,
                          const BuiltinShaderParamValues& builtins) const;
    // The largest of the items WritePatchValues writes (0 without patches).
    std::uint64_t GetLargestPatchItem() const;
    // The worker's side: the values the call carries, written over the recorded ones.
    bool ApplyPatchValues(ThreadedStreamReader& reader);
    // A call on the calling thread: the current values written straight over the recorded ones.
    void PatchInPlace(const ShaderPropertySheetView& sheet, const BuiltinShaderParamValues& builtins);
    const ParameterPatchList& GetPatches() const { return m_Patches; }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys the list and frees it with its label.
    void Release();

    char* GetBytes() { return reinterpret_cast<char*>(m_Bytes.data()); }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_Bytes.size()); }

private:
    MemLabelIdentifier m_Label;
    std::atomic<int> m_RefCount{1};
    dynamic_array<std::uint8_t> m_Bytes = dynamic_array<std::uint8_t>(kMemGfxDevice);
    ParameterPatchList m_Patches;
    dynamic_array<GfxDisplayList*> m_CalledLists = dynamic_array<GfxDisplayList*>(kMemGfxDevice);
    bool m_ShadersSet;
    bool m_ShaderActive[6];
    int m_StencilRefBits;
};
