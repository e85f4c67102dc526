#pragma once
// What the engine offers native plugins on the graphics side: an interface registry keyed by
// 128-bit identifiers, through which plugins look up engine interfaces and publish their own (the
// table handed to MoxelPluginLoad), the graphics interface registered in it (the renderer kind,
// device-event callbacks, plugin event identifiers), and the records of the plugins that extend
// rendering or shader compilation. The registry lives from the runtime's initialisation (order -1,
// before the plugin table) to its clean-up. Lookups and registrations may come from any thread;
// lookups share a lock, registrations take it alone.

#include <cstdint>

// The identifier of an interface, compared high word first.
struct PluginInterfaceGUID
{
    std::uint64_t high;
    std::uint64_t low;
};

// The registry's function table as plugins see it (C layout, in this order).
struct PluginInterfaceTable
{
    // The registered pointer, or null.
    void* (*LookUpInterface)(PluginInterfaceGUID guid);
    // Registers the pointer unless the identifier has one already (the first registration stays).
    void (*AddInterface)(PluginInterfaceGUID guid, void* pointer);
    void* (*LookUpInterfaceByWords)(std::uint64_t high, std::uint64_t low);
    void (*AddInterfaceByWords)(std::uint64_t high, std::uint64_t low, void* pointer);
};

typedef void (*PluginDeviceEventCallback)(int eventType);

// The graphics interface, registered under kPluginGraphicsInterfaceGUID (C layout, in this order).
struct PluginGraphicsInterface
{
    // The renderer kind last announced to plugins with a device's initialise event (4, the null
    // device, until one is).
    int (*GetPluginRenderer)();
    // Appends the callback to the graphics-device event list that every device event sent to
    // plugins runs; the list holds 65 callbacks.
    void (*AddDeviceEventCallback)(PluginDeviceEventCallback callback);
    // Removes the first entry of that list with this callback.
    void (*RemoveDeviceEventCallback)(PluginDeviceEventCallback callback);
    // Reserves a block of count render-event identifiers that no other call shares and returns
    // its first (8 for the first block; ids below 8 are the engine's own).
    int (*AllocatePluginEventIds)(int count);
};

constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// The table handed to MoxelPluginLoad; null outside the runtime's life.
PluginInterfaceTable* GetPluginInterfaces();
// The registry's life, run by the runtime's initialise and clean-up table; exposed for tests.
void CreatePluginInterfaceRegistry();
void DestroyPluginInterfaceRegistry();

// The renderer kind the graphics interface reports; set when an initialise event is sent.
int GetPluginRenderer();
void SetPluginRenderer(int renderer);

// Plugins that extend rendering (MoxelRenderingExtEvent, MoxelRenderingExtQuery) and shader
// compilation (MoxelShaderCompilerExtEvent), in the order they were loaded.
typedef void (*RenderingExtEventFunction)(int eventID, void* data);
typedef bool (*RenderingExtQueryFunction)(int query);
typedef void (*ShaderCompilerExtEventFunction)(int event, void* first, void* second);

struct RenderingExtPlugin
{
    void* library;
    RenderingExtEventFunction event;
    RenderingExtQueryFunction query;
};

struct ShaderCompilerExtPlugin
{
    void* library;
    ShaderCompilerExtEventFunction event;
};

// Records the plugin's rendering extension; nothing when both functions are null.
void RegisterRenderingExtPlugin(void* library, RenderingExtEventFunction event,
                                RenderingExtQueryFunction query);
int GetRenderingExtPluginCount();
const RenderingExtPlugin* GetRenderingExtPlugins();
// Records the plugin's shader-compiler extension; nothing for a null function.
void RegisterShaderCompilerExtPlugin(void* library, ShaderCompilerExtEventFunction event);
int GetShaderCompilerExtPluginCount();
const ShaderCompilerExtPlugin* GetShaderCompilerExtPlugins();
