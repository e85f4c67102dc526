#pragma once
// The hook through which Vulkan program creation reads the text of a property-name id: expression
// parameters and their variables are named by it. The shader subsystem installs its name table's
// lookup with the table; without one no expression can be read.

using VulkanPropertyNameLookup = const char* (*)(int nameID);
void SetVulkanPropertyNameLookup(VulkanPropertyNameLookup lookup);
