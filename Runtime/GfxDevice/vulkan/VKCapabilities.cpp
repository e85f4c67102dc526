#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKFormatTable.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerKeys.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/GfxDevice/vulkan/VKVertexFormats.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct VendorName
{
    std::uint32_t id;
    const char* name;
};
constexpr VendorName kVendors[] = {
    {0x0000, "REFERENCE"}, {0x3D3D, "3dLabs"},    {0x102B, "Matrox"},
    {0x5333, "S3"},        {0x1039, "SIS"},       {0x18CA, "XGI"},
    {0x8086, "Intel"},     {0x1002, "ATI"},       {0x10DE, "NVIDIA"},
    {0x1023, "Trident"},   {0x104A, "Imagination Technologies"},
    {0x1106, "VIA/S3"},    {0x121A, "3dfx"},      {0x1AB8, "Parallels"},
    {0x1414, "Microsoft"}, {0x15AD, "VMWare"},    {0x5143, "Qualcomm"},
    {0x4144564E, "NVIDIA"}, {0x13B5, "ARM"},      {0x1010, "Imagination Technologies"},
};
constexpr std::uint32_t kImagination = 0x104A;
constexpr std::uint32_t kQualcomm = 0x5143;
constexpr std::uint32_t kARM = 0x13B5;
constexpr std::uint32_t kNVIDIA = 0x10DE;
constexpr std::uint32_t kNVIDIAMobile = 0x4144564E;
constexpr std::uint32_t kLastOldQualcommApi = 0x40001E; // 1.0.30

constexpr int kRTFormatShadowMap = 3;
constexpr int kRTFormat10Bit = 8;
constexpr int kRTFormatARGBFloat = 11;
// The graphics format whose support follows the 10-bit render-texture format's.
constexpr int kGraphicsFormat10Bit = 56;

// The device's images are all made with optimal tiling, so a feature only linear tiling has is of
// no use to them.
VkFormatFeatureFlags ImageFeatures(VkFormat format)
{
    return GetVKFormatFeatures(format, VK_IMAGE_TILING_OPTIMAL);
}

// Bit n for each supported count n (1 to 16 samples).
std::uint32_t SampleMask(VkPhysicalDevice device, VkFormat format, VkImageUsageFlags usage)
{
    VkImageFormatProperties properties = {};
    if (format == VK_FORMAT_UNDEFINED ||
        g_VulkanAPI.vkGetPhysicalDeviceImageFormatProperties(device, format, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
                                                             usage, 0, &properties) != VK_SUCCESS)
        return 0;
    std::uint32_t mask = 0;
    for (std::uint32_t count = 1; count <= 16; count <<= 1)
        if (properties.sampleCounts & count)
            mask |= 1u << count;
    return mask;
}

std::uint32_t GraphicsFormatUsage(VkFormat format)
{
    const VkFormatFeatureFlags features = ImageFeatures(format);
    std::uint32_t bits = 0;
    if (features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)
        bits |= 2;
    if (features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)
        bits |= 4;
    if (features & (VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
        bits |= 8;
    return format == VK_FORMAT_UNDEFINED ? 0 : bits;
}

void FillMemoryFlags(VulkanCaps& vulkan, GraphicsCaps& caps, const VkPhysicalDeviceMemoryProperties& memory)
{
    double deviceLocalBytes = 0.0;
    for (std::uint32_t h = 0; h < memory.memoryHeapCount; ++h)
    {
        if (memory.memoryHeaps[h].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            deviceLocalBytes += static_cast<double>(memory.memoryHeaps[h].size);
        else if (memory.memoryHeapCount > 1)
            vulkan.nonDeviceLocalHeap = true;
    }
    for (std::uint32_t t = 0; t < memory.memoryTypeCount; ++t)
    {
        const VkMemoryPropertyFlags flags = memory.memoryTypes[t].propertyFlags;
        if (flags & VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT)
            vulkan.lazilyAllocatedMemory = true;
        if ((flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) && (flags & VK_MEMORY_PROPERTY_HOST_CACHED_BIT))
            vulkan.hostCachedMemory = true;
    }
    caps.videoMemoryMegabytes = static_cast<float>(deviceLocalBytes / (1024.0 * 1024.0));
    // Render textures are stored bottom row first, as uploaded textures are (the back buffer alone
    // is drawn flipped, through its viewport).
    caps.uvOriginAtBottom = true;
}

void PrintIdentity(GraphicsCaps& caps, const VkPhysicalDeviceProperties& properties)
{
    const std::uint32_t api = properties.apiVersion;
    caps.rendererText = properties.deviceName;
    caps.vendorText = GetVulkanVendorName(properties.vendorID);
    caps.driverVersionText = FormatString("0x%08x", properties.driverVersion);
    caps.driverDetailsText.clear();
    caps.pciVendorId = static_cast<int>(properties.vendorID);
    caps.pciDeviceId = static_cast<int>(properties.deviceID);
    LogPrintf("Vulkan API version %d.%d.%d\n", api >> 22, (api >> 12) & 0x3FF, api & 0xFFF);
    LogPrintf("Vulkan vendor=[%s] id=[%x]\n", caps.vendorText.c_str(), properties.vendorID);
    LogPrintf("Vulkan renderer=[%s] id=[%x]\n", properties.deviceName, properties.deviceID);
    LogPrintf("Vulkan device type %d\n", static_cast<int>(properties.deviceType));
    LogPrintf("Vulkan driverversion=[%s] uint=[%d]\n", caps.driverVersionText.c_str(),
              static_cast<int>(properties.driverVersion));
    caps.apiVersionText = FormatString("Vulkan %d.%d.%d [%s]", api >> 22, (api >> 12) & 0x3FF, api & 0xFFF,
                                       caps.driverVersionText.c_str());
}

void FillRenderTextureFormats(VulkanCaps& vulkan, GraphicsCaps& caps, VkPhysicalDevice device)
{
    for (int f = 0; f < kVKCapsRenderTextureFormatCount; ++f)
    {
        if (f == kRTFormatDefault || f == kRTFormatDefaultHDR)
            continue;
        const VkFormat format = GetVKRenderTextureFormat(f, 0);
        const bool depth = f == kRTFormatDepth || f == kRTFormatShadowMap;
        const VkFormatFeatureFlags features = ImageFeatures(format);
        caps.renderFormatTable[f] =
            format != VK_FORMAT_UNDEFINED && (depth || (features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT));
        caps.randomWriteFormatTable[f] =
            format != VK_FORMAT_UNDEFINED && (features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) != 0;
        if (!caps.renderFormatTable[f])
            continue;
        const VkImageUsageFlags usage =
            depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        vulkan.renderTextureSampleMask[f] = SampleMask(device, format, usage);
        vulkan.renderTextureSRGBSampleMask[f] = SampleMask(device, GetVKRenderTextureFormat(f, kVKColorSpaceSRGB), usage);
    }
    // The default HDR format: the first that blends and filters, else the first that renders.
    const int candidates[] = {kRTFormatARGBFloat, kRTFormatARGBHalf, kRTFormat10Bit};
    int hdr = -1;
    for (int f : candidates)
    {
        const VkFormatFeatureFlags needed =
            VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
        if (hdr < 0 && VKFormatSupports(GetVKRenderTextureFormat(f, 0), VK_IMAGE_TILING_OPTIMAL, needed))
            hdr = f;
    }
    for (int f : candidates)
        if (hdr < 0 && caps.renderFormatTable[f])
            hdr = f;
    if (hdr < 0)
        hdr = kRTFormatARGBHalf;
    vulkan.defaultHDRRenderTextureFormat = hdr;
    const int sources[2][2] = {{kRTFormatDefault, kRTFormatARGB32}, {kRTFormatDefaultHDR, hdr}};
    for (const auto& pair : sources)
    {
        caps.renderFormatTable[pair[0]] = caps.renderFormatTable[pair[1]];
        caps.randomWriteFormatTable[pair[0]] = caps.randomWriteFormatTable[pair[1]];
        vulkan.renderTextureSampleMask[pair[0]] = vulkan.renderTextureSampleMask[pair[1]];
        vulkan.renderTextureSRGBSampleMask[pair[0]] = vulkan.renderTextureSRGBSampleMask[pair[1]];
    }
    LogPrintf("Vulkan: default RenderTexture HDR format: %d (%d)\n", hdr,
              static_cast<int>(GetVKRenderTextureFormat(hdr, 0)));
}

void FillVendorFlags(VulkanCaps& vulkan, const VkPhysicalDeviceProperties& properties)
{
    const std::uint32_t vendor = properties.vendorID;
    vulkan.isImagination = vendor == kImagination;
    vulkan.isARM = vendor == kARM;
    vulkan.isQualcomm = vendor == kQualcomm;
    vulkan.tiledClearVendor = vulkan.isImagination || vulkan.isARM || vulkan.isQualcomm;
    vulkan.imaginationVendor = vulkan.isImagination;
    if (vulkan.isQualcomm && properties.apiVersion <= kLastOldQualcommApi)
    {
        vulkan.oldQualcommDriver = true;
        vulkan.readbackWorkaround = true;
        vulkan.pushConstantMode = 0;
    }
    else
    {
        vulkan.oldQualcommDriver = false;
        vulkan.readbackWorkaround = vulkan.isQualcomm;
        vulkan.pushConstantMode = vulkan.isARM ? 1 : 0;
    }
    if (vendor == kNVIDIA || vendor == kNVIDIAMobile)
        vulkan.pushConstantMode = 2;
    vulkan.keepFragmentStage = vulkan.isQualcomm;
}
} // namespace

VulkanCaps& GetVulkanCaps()
{
    static VulkanCaps s_Caps;
    return s_Caps;
}

core::string GetVulkanVendorName(std::uint32_t vendorId)
{
    for (const VendorName& vendor : kVendors)
        if (vendor.id == vendorId)
            return core::string(vendor.name);
    return FormatString("Unknown (ID=%x)", vendorId);
}

void InitVulkanCaps(GraphicsCaps& caps, const VKContext& context)
{
    VulkanCaps& vulkan = GetVulkanCaps();
    const VkPhysicalDevice device = context.physicalDevice;
    VkPhysicalDeviceFeatures features = {};
    VkPhysicalDeviceMemoryProperties memory = {};
    g_VulkanAPI.vkGetPhysicalDeviceFeatures(device, &features);
    g_VulkanAPI.vkGetPhysicalDeviceProperties(device, &vulkan.properties);
    g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties(device, &memory);
    const VkPhysicalDeviceProperties& properties = vulkan.properties;
    const VkPhysicalDeviceLimits& limits = properties.limits;

    FillMemoryFlags(vulkan, caps, memory);
    PrintIdentity(caps, properties);

    caps.shaderFeatureBits = limits.maxColorAttachments >= 8 ? 0x20CFF7u : 0xCFF7u;
    for (int f = 0; f < kVKVertexFormatCount; ++f)
    {
        caps.vertexFormatDimensions[f] = 0;
        for (int dimension = 1; dimension <= 4; ++dimension)
        {
            VkFormatProperties formatProperties = {};
            g_VulkanAPI.vkGetPhysicalDeviceFormatProperties(device, VertexFormatToVkFormat(f, dimension),
                                                            &formatProperties);
            if (formatProperties.bufferFeatures & VK_FORMAT_FEATURE_VERTEX_BUFFER_BIT)
                caps.vertexFormatDimensions[f] |= 1u << (dimension - 1);
        }
    }

    caps.anisotropicFilteringAvailable = features.samplerAnisotropy == VK_TRUE;
    caps.anisotropyLimit =
        caps.anisotropicFilteringAvailable ? std::max(1, static_cast<int>(limits.maxSamplerAnisotropy)) : 1;
    caps.textureSizeLimit = static_cast<int>(limits.maxImageDimension2D);
    caps.renderTextureSizeLimit = static_cast<int>(limits.maxImageDimension2D);
    caps.cubeMapSizeLimit = static_cast<int>(limits.maxImageDimensionCube);
    caps.arraySliceLimit = static_cast<int>(limits.maxImageArrayLayers);
    caps.textureUnitLimit = static_cast<int>(std::min(limits.maxPerStageDescriptorSampledImages, 32u));
    vulkan.maxStorageBuffersPerStage = static_cast<int>(std::min(limits.maxPerStageDescriptorStorageBuffers, 8u));
    caps.colorTargetLimit = static_cast<int>(std::min(limits.maxColorAttachments, 8u));
    for (int axis = 0; axis < 3; ++axis)
        caps.computeGroupCountLimit[axis] = limits.maxComputeWorkGroupCount[axis];
    caps.hasIndependentBlend = features.independentBlend == VK_TRUE;
    vulkan.logicOp = features.logicOp == VK_TRUE;
    vulkan.colorSampleCounts = limits.framebufferColorSampleCounts;
    vulkan.depthSampleCounts = limits.framebufferDepthSampleCounts;
    caps.hasMultiSample = (limits.framebufferColorSampleCounts & ~VK_SAMPLE_COUNT_1_BIT) != 0;

    if (VKFormatSupports(VK_FORMAT_D16_UNORM, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
        vulkan.depth16SampleMask =
            SampleMask(device, VK_FORMAT_D16_UNORM, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);
    vulkan.depthStencilSampleMask = SampleMask(device, static_cast<VkFormat>(vulkan.depthStencilFormat),
                                               VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);

    for (int f = 0; f < kTextureFormatCount; ++f)
    {
        const VkFormat format = GetVKTextureFormat(f, 0).format;
        caps.sampledFormatTable[f] =
            format != VK_FORMAT_UNDEFINED &&
            VKFormatSupports(format, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT);
    }
    FillRenderTextureFormats(vulkan, caps, device);
    for (int f = 0; f < kGraphicsFormatCount; ++f)
        caps.formatSupportBits[f] = GraphicsFormatUsage(VulkanFormatForGraphicsFormat(f));
    caps.formatSupportBits[kGraphicsFormat10Bit] =
        GraphicsFormatUsage(GetVKRenderTextureFormat(kRTFormat10Bit, 0));

    // The capabilities are shared by every device the process makes: what an OpenGL device made
    // earlier wrote of its own conventions is not this device's. Vulkan's clip depth runs 0..w (the
    // projections are converted), and the device feeds channels a mesh lacks from its own default
    // data (an extra vertex binding), so no channel gets a default stream from the mesh.
    caps.glStyleClipSpace = false;
    caps.defaultVertexChannelMask = 0;
    caps.has3DTextures = true;
    caps.has3DRenderTextures = false;
    caps.hasRawShadowDepthSampling = true;
    caps.nonPowerOfTwoTextures = 2;
    caps.nonPowerOfTwoRenderTextures = 2;
    caps.linearRenderingAvailable = true;
    caps.hasSRGBTextures = true;
    caps.copyTextureSupport = 31;
    caps.sparseTexturesAvailable = 0;
    caps.reversedDepth = true;
    caps.has2DArrayTextures = true;
    caps.hasCubeArrayTextures = features.imageCubeArray == VK_TRUE;

    caps.hasDepthTextures = caps.renderFormatTable[kRTFormatDepth];
    caps.hasShadowMaps = caps.renderFormatTable[kRTFormatShadowMap];
    caps.hasDepthStencilTextures = caps.hasDepthTextures && vulkan.depthStencilSampled;
    caps.hasMirrorOnceWrap = IsDeviceExtensionEnabled("VK_KHR_sampler_mirror_clamp_to_edge");
    SetMirrorOnceSupported(caps.hasMirrorOnceWrap);

    if (features.geometryShader)
        caps.shaderFeatureBits |= 0x1000;
    if (features.tessellationShader)
        caps.shaderFeatureBits |= 0x30000;
    if (features.imageCubeArray)
        caps.shaderFeatureBits |= 0x2000;
    if (limits.maxVertexOutputComponents > 127 && limits.maxFragmentInputComponents > 127)
        caps.shaderFeatureBits |= 0x8;

    vulkan.clipDistance = features.shaderClipDistance == VK_TRUE;
    vulkan.wireframe = features.fillModeNonSolid == VK_TRUE;
    vulkan.timestampPeriod = limits.timestampPeriod;
    FillVendorFlags(vulkan, properties);
}
