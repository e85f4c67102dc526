#include "Runtime/GfxDevice/vulkan/VKContext.h"

#include <cstring>

#include "Runtime/GfxDevice/vulkan/LazyStringList.h"
#include "Runtime/GfxDevice/vulkan/VKDebugReport.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKContext";
constexpr int kCoreFormatCount = 185;

VKContext s_Context = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, dynamic_array<const char*>(kMemGfxDevice),
                       dynamic_array<const char*>(kMemGfxDevice), dynamic_array<const char*>(kMemGfxDevice),
                       VkPhysicalDeviceFeatures{}, 0, VK_NULL_HANDLE};

LazyStringList s_RequestedInstanceExtensions(kMemGfxDevice);
LazyStringList s_RequestedDeviceExtensions(kMemGfxDevice);

VkFormatProperties s_FormatProperties[kCoreFormatCount];
bool s_FormatPropertiesRead = false;

// The requested lists exist from the runtime's initialisers; the name lists of the context are
// released among the runtime's clean-ups, before the memory manager goes.
void ReleaseContextNameLists(void*)
{
    s_Context.enabledDeviceExtensions.clear();
    s_Context.enabledInstanceExtensions.clear();
    s_Context.enabledLayers.clear();
}

struct RegisterContextLists
{
    RegisterContextLists()
    {
        RegisterRuntimeInitializeAndCleanup::Register(nullptr, &ReleaseContextNameLists, 0, nullptr);
        s_RequestedInstanceExtensions.Register(0);
        s_RequestedDeviceExtensions.Register(0);
    }
} s_RegisterContextLists;

// The individual validation layers, in the order they are enabled when the meta-layer is absent.
constexpr const char* kIndividualLayers[] = {
    "VK_LAYER_GOOGLE_threading",       "VK_LAYER_LUNARG_parameter_validation", "VK_LAYER_LUNARG_object_tracker",
    "VK_LAYER_LUNARG_core_validation", "VK_LAYER_LUNARG_device_limits",        "VK_LAYER_LUNARG_image",
    "VK_LAYER_LUNARG_swapchain",       "VK_LAYER_GOOGLE_unique_objects",
};
constexpr const char* kStandardValidationLayer = "VK_LAYER_LUNARG_standard_validation";

bool IsInNameList(const dynamic_array<const char*>& list, const char* name)
{
    for (const char* entry : list)
    {
        if (std::strcmp(entry, name) == 0)
            return true;
    }
    return false;
}

bool HasLayer(const dynamic_array<VkLayerProperties>& layers, const char* name)
{
    for (const VkLayerProperties& layer : layers)
    {
        if (std::strcmp(layer.layerName, name) == 0)
            return true;
    }
    return false;
}

// Fills enabledLayers from the enumerated layers when "force-vulkan-layers" is given.
void ChooseLayers(const dynamic_array<VkLayerProperties>& layers)
{
    s_Context.enabledLayers.clear();
    if (!HasCommandLineArgument(core::string("force-vulkan-layers")))
        return;
    if (HasLayer(layers, kStandardValidationLayer))
        s_Context.enabledLayers.push_back(kStandardValidationLayer);
    else
    {
        for (const char* layer : kIndividualLayers)
        {
            if (HasLayer(layers, layer))
                s_Context.enabledLayers.push_back(layer);
        }
    }
    for (const char* layer : s_Context.enabledLayers)
        LogPrintf("[Vulkan init] layer enabled: %s\n", layer);
}

// Appends the implementation's (null layer) or one layer's instance extensions to list.
void EnumerateInstanceExtensions(const char* layerName, dynamic_array<VkExtensionProperties>& list)
{
    std::uint32_t count = 0;
    g_VulkanAPI.vkEnumerateInstanceExtensionProperties(layerName, &count, nullptr);
    if (count == 0)
        return;
    const size_t start = list.size();
    if (!list.resize(start + count))
        return;
    g_VulkanAPI.vkEnumerateInstanceExtensionProperties(layerName, &count, list.data() + start);
    // The second call may report fewer than the first.
    list.resize(start + count);
}

// A physical device from the instance: the first, or null when there is none.
VkPhysicalDevice FirstPhysicalDevice(VkInstance instance)
{
    std::uint32_t count = 0;
    g_VulkanAPI.vkEnumeratePhysicalDevices(instance, &count, nullptr);
    if (count == 0)
        return nullptr;
    dynamic_array<VkPhysicalDevice> devices(kMemGfxDevice);
    if (!devices.resize(count))
        return nullptr;
    g_VulkanAPI.vkEnumeratePhysicalDevices(instance, &count, devices.data());
    return count != 0 ? devices[0] : nullptr;
}

// The lowest queue family with graphics, or 0xFFFFFFFF.
std::uint32_t FindGraphicsQueueFamily(VkPhysicalDevice physicalDevice)
{
    std::uint32_t count = 0;
    g_VulkanAPI.vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, nullptr);
    dynamic_array<VkQueueFamilyProperties> families(kMemGfxDevice);
    if (count == 0 || !families.resize(count))
        return 0xFFFFFFFFu;
    g_VulkanAPI.vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, families.data());
    for (std::uint32_t i = 0; i < count && i < families.size(); ++i)
    {
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0)
            return i;
    }
    return 0xFFFFFFFFu;
}

// The features the device may use, each enabled exactly when supported; the others stay off.
VkPhysicalDeviceFeatures ChooseFeatures(const VkPhysicalDeviceFeatures& supported)
{
    VkPhysicalDeviceFeatures enabled = {};
#define MOXEL_VK_COPY_FEATURE(name) enabled.name = supported.name;
    MOXEL_VK_COPY_FEATURE(robustBufferAccess)
    MOXEL_VK_COPY_FEATURE(imageCubeArray)
    MOXEL_VK_COPY_FEATURE(independentBlend)
    MOXEL_VK_COPY_FEATURE(geometryShader)
    MOXEL_VK_COPY_FEATURE(tessellationShader)
    MOXEL_VK_COPY_FEATURE(logicOp)
    MOXEL_VK_COPY_FEATURE(depthClamp)
    MOXEL_VK_COPY_FEATURE(fillModeNonSolid)
    MOXEL_VK_COPY_FEATURE(samplerAnisotropy)
    MOXEL_VK_COPY_FEATURE(textureCompressionETC2)
    MOXEL_VK_COPY_FEATURE(textureCompressionASTC_LDR)
    MOXEL_VK_COPY_FEATURE(textureCompressionBC)
    MOXEL_VK_COPY_FEATURE(fragmentStoresAndAtomics)
    MOXEL_VK_COPY_FEATURE(shaderTessellationAndGeometryPointSize)
    MOXEL_VK_COPY_FEATURE(shaderImageGatherExtended)
    MOXEL_VK_COPY_FEATURE(shaderStorageImageExtendedFormats)
    MOXEL_VK_COPY_FEATURE(shaderStorageImageMultisample)
    MOXEL_VK_COPY_FEATURE(shaderStorageImageReadWithoutFormat)
    MOXEL_VK_COPY_FEATURE(shaderStorageImageWriteWithoutFormat)
    MOXEL_VK_COPY_FEATURE(shaderUniformBufferArrayDynamicIndexing)
    MOXEL_VK_COPY_FEATURE(shaderSampledImageArrayDynamicIndexing)
    MOXEL_VK_COPY_FEATURE(shaderStorageBufferArrayDynamicIndexing)
    MOXEL_VK_COPY_FEATURE(shaderStorageImageArrayDynamicIndexing)
    MOXEL_VK_COPY_FEATURE(shaderClipDistance)
    MOXEL_VK_COPY_FEATURE(shaderCullDistance)
    MOXEL_VK_COPY_FEATURE(shaderFloat64)
    MOXEL_VK_COPY_FEATURE(shaderInt64)
    MOXEL_VK_COPY_FEATURE(shaderResourceResidency)
    MOXEL_VK_COPY_FEATURE(shaderResourceMinLod)
    MOXEL_VK_COPY_FEATURE(sparseBinding)
    MOXEL_VK_COPY_FEATURE(sparseResidencyBuffer)
    MOXEL_VK_COPY_FEATURE(sparseResidencyImage2D)
    MOXEL_VK_COPY_FEATURE(sparseResidencyImage3D)
    MOXEL_VK_COPY_FEATURE(sparseResidency2Samples)
    MOXEL_VK_COPY_FEATURE(sparseResidency4Samples)
    MOXEL_VK_COPY_FEATURE(sparseResidency8Samples)
    MOXEL_VK_COPY_FEATURE(sparseResidency16Samples)
    MOXEL_VK_COPY_FEATURE(sparseResidencyAliased)
#undef MOXEL_VK_COPY_FEATURE
    return enabled;
}

// Fills the device part of the record; false (with a log line) when there is no device to make.
bool CreateLogicalDevice(VkInstance instance)
{
    s_Context.physicalDevice = FirstPhysicalDevice(instance);
    if (s_Context.physicalDevice == nullptr)
    {
        LogPrintf("[Vulkan init] no Vulkan physical device\n");
        return false;
    }
    s_Context.queueFamilyIndex = FindGraphicsQueueFamily(s_Context.physicalDevice);
    if (s_Context.queueFamilyIndex == 0xFFFFFFFFu)
    {
        LogPrintf("[Vulkan init] no queue family with graphics\n");
        return false;
    }

    // The queue's priority is 0.0: with one queue the value does not matter.
    const float priority = 0.0f;
    VkDeviceQueueCreateInfo queueInfo = {};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = s_Context.queueFamilyIndex;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    VkPhysicalDeviceProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceProperties(s_Context.physicalDevice, &properties);
    s_Context.nonCoherentAtomSize = properties.limits.nonCoherentAtomSize;

    VkPhysicalDeviceFeatures supported = {};
    g_VulkanAPI.vkGetPhysicalDeviceFeatures(s_Context.physicalDevice, &supported);
    s_Context.enabledFeatures = ChooseFeatures(supported);

    dynamic_array<VkExtensionProperties> available(kMemGfxDevice);
    std::uint32_t count = 0;
    g_VulkanAPI.vkEnumerateDeviceExtensionProperties(s_Context.physicalDevice, nullptr, &count, nullptr);
    if (count != 0 && available.resize(count))
    {
        g_VulkanAPI.vkEnumerateDeviceExtensionProperties(s_Context.physicalDevice, nullptr, &count, available.data());
        available.resize(count);
    }
    s_RequestedDeviceExtensions.AddUnique("VK_KHR_swapchain");
    s_RequestedDeviceExtensions.AddUnique("VK_KHR_sampler_mirror_clamp_to_edge");
    // Negative viewport heights: the back buffer is drawn the right way up through them.
    s_RequestedDeviceExtensions.AddUnique("VK_KHR_maintenance1");
    SelectExtensions(available, s_RequestedDeviceExtensions, s_Context.enabledDeviceExtensions);

    VkDeviceCreateInfo deviceInfo = {};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledLayerCount = static_cast<std::uint32_t>(s_Context.enabledLayers.size());
    deviceInfo.ppEnabledLayerNames = s_Context.enabledLayers.empty() ? nullptr : s_Context.enabledLayers.data();
    deviceInfo.enabledExtensionCount = static_cast<std::uint32_t>(s_Context.enabledDeviceExtensions.size());
    deviceInfo.ppEnabledExtensionNames =
        s_Context.enabledDeviceExtensions.empty() ? nullptr : s_Context.enabledDeviceExtensions.data();
    deviceInfo.pEnabledFeatures = &s_Context.enabledFeatures;
    VkDevice device = nullptr;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreateDevice(s_Context.physicalDevice, &deviceInfo, nullptr, &device),
                           kSourceFile, __LINE__))
        return false;
    s_Context.device = device;
    g_VulkanAPI.vkGetDeviceQueue(device, s_Context.queueFamilyIndex, 0, &s_Context.graphicsQueue);
    s_Context.presentQueue = s_Context.graphicsQueue;
    return true;
}

// Reads the properties of every core format once per process.
void QueryFormatProperties(VkPhysicalDevice physicalDevice)
{
    if (s_FormatPropertiesRead)
        return;
    for (int format = 1; format < kCoreFormatCount; ++format)
        g_VulkanAPI.vkGetPhysicalDeviceFormatProperties(physicalDevice, static_cast<VkFormat>(format),
                                                        &s_FormatProperties[format]);
    s_FormatPropertiesRead = true;
}

void ClearContextHandles()
{
    s_Context.instance = nullptr;
    s_Context.physicalDevice = nullptr;
    s_Context.device = nullptr;
    s_Context.graphicsQueue = nullptr;
    s_Context.presentQueue = nullptr;
    s_Context.queueFamilyIndex = 0;
    s_Context.nonCoherentAtomSize = 0;
    s_Context.debugReportCallback = VK_NULL_HANDLE;
}

// The diagnostics option also brings the driver's and the layers' reports into the log. The name
// is not added to the requested list, so that an instance made without the option never has it.
void EnableDebugReportWhenAsked(const dynamic_array<VkExtensionProperties>& available)
{
    static const char* const kDebugReport = "VK_EXT_debug_report";
    if (!HasCommandLineArgument(core::string("force-vulkan-layers")) ||
        IsInNameList(s_Context.enabledInstanceExtensions, kDebugReport))
        return;
    for (const VkExtensionProperties& extension : available)
    {
        if (std::strcmp(extension.extensionName, kDebugReport) == 0)
        {
            s_Context.enabledInstanceExtensions.push_back(kDebugReport);
            return;
        }
    }
}

void DestroyInstance()
{
    DestroyDebugReportCallback(s_Context.instance, s_Context.debugReportCallback);
    g_VulkanAPI.vkDestroyInstance(s_Context.instance, nullptr);
}
} // namespace

VKContext& GetVulkanContext()
{
    return s_Context;
}

void SelectExtensions(const dynamic_array<VkExtensionProperties>& available, LazyStringList& requested,
                      dynamic_array<const char*>& enabled)
{
    enabled.clear();
    LogPrintf("[Vulkan init] extensions: count=%d\n", static_cast<int>(available.size()));
    const LazyStringList::Names& names = requested.Get();
    for (const VkExtensionProperties& extension : available)
    {
        if (IsInNameList(enabled, extension.extensionName))
            continue;
        bool isEnabled = false;
        for (const core::string* name : names)
        {
            if (std::strcmp(name->c_str(), extension.extensionName) == 0)
            {
                enabled.push_back(name->c_str());
                isEnabled = true;
            }
        }
        LogPrintf("[Vulkan init] extensions: name=%s, enabled=%d\n",
                  extension.extensionName[0] != '\0' ? extension.extensionName : "(NULL)", isEnabled ? 1 : 0);
    }
}

VkInstance CreateVulkanInstance()
{
    VkApplicationInfo application = {};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Moxel";
    application.applicationVersion = 1;
    application.pEngineName = "Moxel";
    application.engineVersion = 1;
    application.apiVersion = VK_MAKE_VERSION(1, 0, 0);

    std::uint32_t layerCount = 0;
    g_VulkanAPI.vkEnumerateInstanceLayerProperties(&layerCount, nullptr);
    dynamic_array<VkLayerProperties> layers(kMemGfxDevice);
    if (layerCount != 0 && layers.resize(layerCount))
    {
        CheckVulkanResult(g_VulkanAPI.vkEnumerateInstanceLayerProperties(&layerCount, layers.data()), kSourceFile,
                          __LINE__);
        if (layerCount < layers.size())
            layers.resize(layerCount);
    }
    ChooseLayers(layers);

    dynamic_array<VkExtensionProperties> available(kMemGfxDevice);
    EnumerateInstanceExtensions(nullptr, available);
    for (const char* layer : s_Context.enabledLayers)
        EnumerateInstanceExtensions(layer, available);

    s_RequestedInstanceExtensions.AddUnique("VK_KHR_surface");
    s_RequestedInstanceExtensions.AddUnique("VK_KHR_display");
    s_RequestedInstanceExtensions.AddUnique("VK_KHR_xlib_surface");
    SelectExtensions(available, s_RequestedInstanceExtensions, s_Context.enabledInstanceExtensions);
    EnableDebugReportWhenAsked(available);

    VkInstanceCreateInfo instanceInfo = {};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    instanceInfo.pApplicationInfo = &application;
    instanceInfo.enabledLayerCount = static_cast<std::uint32_t>(s_Context.enabledLayers.size());
    instanceInfo.ppEnabledLayerNames = s_Context.enabledLayers.empty() ? nullptr : s_Context.enabledLayers.data();
    instanceInfo.enabledExtensionCount = static_cast<std::uint32_t>(s_Context.enabledInstanceExtensions.size());
    instanceInfo.ppEnabledExtensionNames =
        s_Context.enabledInstanceExtensions.empty() ? nullptr : s_Context.enabledInstanceExtensions.data();
    VkInstance instance = nullptr;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreateInstance(&instanceInfo, nullptr, &instance), kSourceFile, __LINE__))
        return nullptr;
    return instance;
}

VKContext* InitializeVulkanContext()
{
    if (!LoadVulkanLibrary())
        return nullptr;
    s_Context.instance = CreateVulkanInstance();
    if (s_Context.instance == nullptr)
        return nullptr;
    LoadVulkanInstanceFunctions(s_Context.instance);
    if (const char* missing =
            FindMissingVulkanEntryPoint(IsInstanceExtensionEnabled("VK_KHR_surface"), false,
                                        IsInstanceExtensionEnabled("VK_KHR_xlib_surface")))
    {
        LogPrintf("[Vulkan init] missing entry point %s\n", missing);
        g_VulkanAPI.vkDestroyInstance(s_Context.instance, nullptr);
        ClearContextHandles();
        return nullptr;
    }
    if (IsInstanceExtensionEnabled("VK_EXT_debug_report"))
        s_Context.debugReportCallback = CreateDebugReportCallback(s_Context.instance);
    if (!CreateLogicalDevice(s_Context.instance))
    {
        DestroyInstance();
        ClearContextHandles();
        return nullptr;
    }
    if (const char* missing = FindMissingVulkanEntryPoint(false, IsDeviceExtensionEnabled("VK_KHR_swapchain"), false))
    {
        LogPrintf("[Vulkan init] missing entry point %s\n", missing);
        DestroyVulkanContext();
        return nullptr;
    }
    QueryFormatProperties(s_Context.physicalDevice);
    InitVKFormatProperties();
    return &s_Context;
}

void DestroyVulkanContext()
{
    if (s_Context.device != nullptr)
        g_VulkanAPI.vkDestroyDevice(s_Context.device, nullptr);
    if (s_Context.instance != nullptr)
        DestroyInstance();
    ClearContextHandles();
}

bool IsDeviceExtensionEnabled(const char* name)
{
    return IsInNameList(s_Context.enabledDeviceExtensions, name);
}

bool IsInstanceExtensionEnabled(const char* name)
{
    return IsInNameList(s_Context.enabledInstanceExtensions, name);
}

bool IsLayerEnabled(const char* name)
{
    return IsInNameList(s_Context.enabledLayers, name);
}

void RequestInstanceExtension(const char* name)
{
    s_RequestedInstanceExtensions.AddUnique(name);
}

void RequestDeviceExtension(const char* name)
{
    s_RequestedDeviceExtensions.AddUnique(name);
}

const VkFormatProperties& GetVulkanFormatProperties(int format)
{
    static const VkFormatProperties s_None = {};
    if (format <= 0 || format >= kCoreFormatCount)
        return s_None;
    return s_FormatProperties[format];
}
