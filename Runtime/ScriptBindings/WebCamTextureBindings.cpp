#include "Runtime/ScriptBindings/WebCamTextureBindings.h"

#include <algorithm>

#include "Platform/Linux/Webcam/WebCamDevices.h"
#include "Platform/Linux/Webcam/WebCamTexture.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
constexpr int kAwakeFromScript = 4;

// The managed MoxelEngine.WebCamDevice: its name, then its flags.
struct WebCamDeviceRecord
{
    MonoString* name;
    std::int32_t flags;
};

WebCamTexture& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<WebCamTexture>(self);
}

core::string FirstDeviceName(bool forceRefresh)
{
    dynamic_array<WebCamDevice> devices(kMemWebCam);
    GetWebCamDevices(devices, forceRefresh);
    return devices.empty() ? core::string(kMemString) : devices[0].name;
}

// One pixel of the frame buffer (ARGB32 bytes), x and y clamped to the frame; clear without a
// frame.
ColorRGBA32 FramePixel(const WebCamTexture& texture, int x, int y)
{
    const std::uint8_t* buffer = texture.GetImageBuffer();
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    if (!texture.HasNewFrame() || buffer == nullptr || width <= 0 || height <= 0)
        return ColorRGBA32(0, 0, 0, 0);
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::uint8_t* argb = buffer + (static_cast<std::size_t>(y) * width + x) * 4;
    return ColorRGBA32(argb[1], argb[2], argb[3], argb[0]);
}

ColorRGBAf ToFloat(ColorRGBA32 color)
{
    return ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void WebCamTexture_Internal_CreateWebCamTexture(ScriptingObjectPtr self, ScriptingStringPtr device, int width,
                                                int height, int frameRate)
{
    RaiseNullReferenceIfNull(self);
    auto* texture = static_cast<WebCamTexture*>(
        ProduceObject(TypeOf<WebCamTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseMoxelException("Failed to create the webcam texture.");
    texture->Reset();
    texture->requestedWidth = width;
    texture->requestedHeight = height;
    texture->requestedFPS = static_cast<float>(frameRate);
    ScriptingStringToEngineString(texture->deviceName, device);
    if (texture->deviceName.empty())
        texture->deviceName = FirstDeviceName(false);
    texture->AwakeFromLoad(kAwakeFromScript);
    CreateScriptingWrapperForObject(self, texture);
}

ScriptingArrayPtr WebCamTexture_get_devices()
{
    dynamic_array<WebCamDevice> devices(kMemWebCam);
    GetWebCamDevices(devices, true);
    ScriptingClassPtr klass = FindEngineClassByName("WebCamDevice");
    if (klass == nullptr)
        RaiseMoxelException("MoxelEngine.WebCamDevice is not in the engine assembly.");
    ScriptingArrayPtr result =
        NewScriptingArray(klass, sizeof(WebCamDeviceRecord), static_cast<std::uint32_t>(devices.size()));
    for (std::size_t i = 0; i < devices.size(); ++i)
    {
        auto* record = static_cast<WebCamDeviceRecord*>(
            GetScriptingArrayElementAddress(result, static_cast<int>(i), sizeof(WebCamDeviceRecord)));
        mono_gc_wbarrier_generic_store(&record->name, reinterpret_cast<MonoObject*>(
                                                          EngineStringToScriptingString(devices[i].name.c_str())));
        record->flags = devices[i].flags;
    }
    return result;
}

ScriptingStringPtr WebCamTexture_get_deviceName(ScriptingObjectPtr self)
{
    const WebCamTexture& texture = Self(self);
    const core::string name = texture.deviceName.empty() ? FirstDeviceName(false) : texture.deviceName;
    return EngineStringToScriptingString(name.c_str());
}

void WebCamTexture_set_deviceName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ScriptingStringToEngineString(Self(self).deviceName, name);
}

int WebCamTexture_get_requestedWidth(ScriptingObjectPtr self)
{
    return Self(self).requestedWidth;
}

void WebCamTexture_set_requestedWidth(ScriptingObjectPtr self, int width)
{
    Self(self).requestedWidth = width;
}

int WebCamTexture_get_requestedHeight(ScriptingObjectPtr self)
{
    return Self(self).requestedHeight;
}

void WebCamTexture_set_requestedHeight(ScriptingObjectPtr self, int height)
{
    Self(self).requestedHeight = height;
}

float WebCamTexture_get_requestedFPS(ScriptingObjectPtr self)
{
    return Self(self).requestedFPS;
}

void WebCamTexture_set_requestedFPS(ScriptingObjectPtr self, float rate)
{
    Self(self).requestedFPS = rate;
}

void WebCamTexture_INTERNAL_CALL_Play(ScriptingObjectPtr self)
{
    Self(self).Play();
}

void WebCamTexture_INTERNAL_CALL_Pause(ScriptingObjectPtr self)
{
    Self(self).Pause();
}

void WebCamTexture_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    Self(self).Stop();
}

bool WebCamTexture_get_isPlaying(ScriptingObjectPtr self)
{
    return Self(self).IsPlaying();
}

bool WebCamTexture_get_didUpdateThisFrame(ScriptingObjectPtr self)
{
    return Self(self).DidUpdateThisFrame();
}

void WebCamTexture_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int x, int y, ColorRGBAf* value)
{
    const WebCamTexture& texture = Self(self);
    if (value != nullptr)
        *value = ToFloat(FramePixel(texture, x, y));
}

ScriptingArrayPtr WebCamTexture_GetPixels(ScriptingObjectPtr self, int x, int y, int blockWidth, int blockHeight)
{
    const WebCamTexture& texture = Self(self);
    const int width = texture.HasNewFrame() ? texture.GetDataWidth() : 0;
    const int height = texture.HasNewFrame() ? texture.GetDataHeight() : 0;
    if (blockWidth < 0 || blockHeight < 0 || x < 0 || y < 0 || x > width - blockWidth || y > height - blockHeight)
        RaiseArgumentException("The block %d, %d of %d x %d lies outside the %d x %d frame.", x, y, blockWidth,
                               blockHeight, width, height);
    ScriptingArrayPtr result = NewScriptingArray(GetCommonScriptingClasses()->color, sizeof(ColorRGBAf),
                                                 static_cast<std::uint32_t>(blockWidth * blockHeight));
    for (int row = 0; row < blockHeight; ++row)
    {
        for (int column = 0; column < blockWidth; ++column)
        {
            const int index = row * blockWidth + column;
            *static_cast<ColorRGBAf*>(GetScriptingArrayElementAddress(result, index, sizeof(ColorRGBAf))) =
                ToFloat(FramePixel(texture, x + column, y + row));
        }
    }
    return result;
}

ScriptingArrayPtr WebCamTexture_GetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors)
{
    const WebCamTexture& texture = Self(self);
    const int width = texture.HasNewFrame() ? texture.GetDataWidth() : 0;
    const int height = texture.HasNewFrame() ? texture.GetDataHeight() : 0;
    const std::uint32_t count = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    // A given array of the right length is filled in place.
    ScriptingArrayPtr result = colors != nullptr && GetArrayLength(colors) == count
                                   ? colors
                                   : NewScriptingArray(GetCommonScriptingClasses()->color32, sizeof(ColorRGBA32), count);
    for (std::uint32_t i = 0; i < count; ++i)
        *static_cast<ColorRGBA32*>(GetScriptingArrayElementAddress(result, static_cast<int>(i), sizeof(ColorRGBA32))) =
            FramePixel(texture, static_cast<int>(i % static_cast<std::uint32_t>(width)),
                       static_cast<int>(i / static_cast<std::uint32_t>(width)));
    return result;
}

const ScriptingInternalCall kWebCamTextureCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::Internal_CreateWebCamTexture",
                            WebCamTexture_Internal_CreateWebCamTexture),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::get_devices", WebCamTexture_get_devices),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::get_deviceName", WebCamTexture_get_deviceName),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::set_deviceName", WebCamTexture_set_deviceName),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::get_requestedWidth", WebCamTexture_get_requestedWidth),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::set_requestedWidth", WebCamTexture_set_requestedWidth),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::get_requestedHeight", WebCamTexture_get_requestedHeight),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::set_requestedHeight", WebCamTexture_set_requestedHeight),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::get_requestedFPS", WebCamTexture_get_requestedFPS),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::set_requestedFPS", WebCamTexture_set_requestedFPS),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::INTERNAL_CALL_Play", WebCamTexture_INTERNAL_CALL_Play),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::INTERNAL_CALL_Pause", WebCamTexture_INTERNAL_CALL_Pause),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::INTERNAL_CALL_Stop", WebCamTexture_INTERNAL_CALL_Stop),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::get_isPlaying", WebCamTexture_get_isPlaying),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::get_didUpdateThisFrame",
                            WebCamTexture_get_didUpdateThisFrame),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::INTERNAL_CALL_GetPixel", WebCamTexture_INTERNAL_CALL_GetPixel),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::GetPixels", WebCamTexture_GetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WebCamTexture::GetPixels32", WebCamTexture_GetPixels32),
};
} // namespace

void RegisterWebCamTextureBindings()
{
    RegisterScriptingInternalCalls(kWebCamTextureCalls);
}
