#include "Runtime/GfxDevice/opengles/GLRendererInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr const char* kDrmDeviceFolder = "/sys/class/drm/card0/device";

void ReadHexFile(const char* path, int& value)
{
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return;
    char line[8192];
    if (std::fgets(line, sizeof(line), file) != nullptr)
        value = static_cast<int>(std::strtol(line, nullptr, 16));
    std::fclose(file);
}

typedef int (*QueryCurrentRendererIntegerFunction)(int attribute, unsigned int* value);
} // namespace

void ReadDrmDeviceIDs(const char* deviceFolder, int& vendorID, int& deviceID)
{
    const core::string folder(deviceFolder);
    ReadHexFile((folder + "/device").c_str(), deviceID);
    ReadHexFile((folder + "/vendor").c_str(), vendorID);
}

int GetDrmVendorAndDeviceID(int* vendorID, int* deviceID)
{
    int vendor = 0;
    int device = 0;
    ReadDrmDeviceIDs(kDrmDeviceFolder, vendor, device);
    if (vendorID != nullptr)
        *vendorID = vendor;
    if (deviceID != nullptr)
        *deviceID = device;
    return device;
}

GLVersionStringParts SplitGLVersionString(const char* version)
{
    GLVersionStringParts parts;
    parts.driverVersion = "n/a";
    const char* text = version != nullptr ? version : "";
    // At most four words; the fourth is the rest of the string.
    core::string words[4];
    int count = 0;
    const char* cursor = text;
    while (count < 4)
    {
        while (*cursor == ' ')
            ++cursor;
        if (*cursor == '\0')
            break;
        if (count == 3)
        {
            words[count++] = cursor;
            break;
        }
        const char* end = std::strchr(cursor, ' ');
        if (end == nullptr)
            end = cursor + std::strlen(cursor);
        words[count++].assign(cursor, static_cast<std::size_t>(end - cursor));
        cursor = end;
    }
    const bool startsWithOpenGL = count > 0 && words[0] == "OpenGL";
    if (count >= 3 && startsWithOpenGL && words[1] == "ES")
    {
        parts.esMajorVersion = std::atoi(words[2].c_str());
        if (count == 4)
            parts.driverVersion = words[3];
    }
    parts.displayVersion = startsWithOpenGL ? core::string(text) : core::string("OpenGL ") + text;
    return parts;
}

void ReadGLRendererIdentity(const CallLayerGLES& layer, GraphicsCaps& caps)
{
    caps.pciVendorId = 0;
    caps.pciDeviceId = 0;
    GetDrmVendorAndDeviceID(&caps.pciVendorId, &caps.pciDeviceId);
    caps.vendorText = layer.GetDriverString(kGLDriverVendor);
    caps.rendererText = layer.GetDriverString(kGLDriverRenderer);
    caps.driverVersionText = layer.GetDriverString(kGLDriverVersion);
    const GLVersionStringParts parts = SplitGLVersionString(caps.driverVersionText.c_str());
    caps.driverDetailsText = parts.driverVersion;
    caps.gles.glVersionStringESMajor = parts.esMajorVersion;
    caps.apiVersionText = parts.displayVersion;
}

void LogGLRendererIdentity(const CallLayerGLES& layer, const GraphicsCaps& caps)
{
    LogPrintf("Renderer: %s\n", caps.rendererText.c_str());
    LogPrintf("Vendor:   %s\n", caps.vendorText.c_str());
    LogPrintf("Version:  %s\n", caps.driverVersionText.c_str());
    LogPrintf("GLES:     %d\n", caps.gles.glVersionStringESMajor);
    core::string extensions;
    layer.GetExtensionsString(extensions);
    if (extensions.empty())
        LogPrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else
        LogPrintLongText(extensions.c_str(), 1023);
}

float EstimateVideoMemoryMB(const CallLayerGLES& layer)
{
    int megabytes = 0;
    if (layer.HasExtension("GL_NVX_gpu_memory_info"))
        megabytes = layer.GetInteger(kGL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX) / 1024;
    if (layer.HasExtension("GL_ATI_meminfo") && layer.gl.glGetIntegerv != nullptr)
    {
        GLint free[4] = {0, 0, 0, 0};
        layer.gl.glGetIntegerv(kGL_TEXTURE_FREE_MEMORY_ATI, free);
        megabytes = free[0] / 1024;
    }
    // A GLX extension is never in the GL extension list: the query is used whenever the driver
    // resolves it, and only an answer it gives counts.
    if (void* address = GetGLProcAddress("glXQueryCurrentRendererIntegerMESA"))
    {
        unsigned int value = 0;
        if (reinterpret_cast<QueryCurrentRendererIntegerFunction>(address)(kGLX_RENDERER_VIDEO_MEMORY_MESA,
                                                                           &value) != 0)
            megabytes = static_cast<int>(value);
    }
    if (megabytes <= 0)
        return 512.0f;
    return megabytes < 128 ? 128.0f : static_cast<float>(megabytes);
}
