#pragma once
// The game's native plugins that the engine calls into: shared libraries loaded by name (for the
// scripting host's platform calls, the VR device loader and the build settings' preloaded
// plugins), one record per library with its optional entry points, and the delivery of the
// engine's notifications to every loaded plugin in load order: MoxelPluginLoad with the interface
// registry, graphics-device events (MoxelSetGraphicsDevice), render events issued by scripts
// (MoxelRenderEvent), audio effect definitions, and the rendering and shader-compiler extensions.
//
// Names come from game data and scripts: an absolute name or one with a ".." component is refused,
// so that no name reaches a library outside the data folder's plugin folders; the path each
// library is opened from is logged. Libraries stay loaded until UnloadAllNativePlugins. The table
// lives between the runtime's initialisation and its clean-up; every operation may run on any
// thread (the plugin lock is recursive, so a plugin called during a walk may load another).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

// The path to open for a plugin name: the data folder's "Mono/MonoEmbedRuntime/x86_64/<name>"
// when that file exists, else the plugin folder's "lib<name>.so" when that exists, else the name
// itself. Empty, with an error, for a refused name.
core::string ResolveNativePluginPath(const char* name);

// Loads the plugin the name resolves to (once per name; the system keeps one copy of a library)
// and registers it. Returns the path it resolved to; a name that resolves only to itself is not
// opened here. handle, when given, receives the library or null.
core::string LoadNativePlugin(const char* name, void** handle = nullptr);

// Looks the entry points up and appends a record unless the library has one; a plugin with
// MoxelPluginLoad gets the interface registry, and, when a graphics device exists, one with
// MoxelSetGraphicsDevice gets its initialise event at once.
void RegisterNativePlugin(void* library);

// Loads each named plugin in order and gives the plugins an initialise event without a device
// (renderer 4) after each one.
void LoadPreloadedNativePlugins(const dynamic_array<core::string>& names);

// The device events plugins receive.
enum PluginDeviceEvent : int
{
    kPluginDeviceEventInitialize = 0,
    kPluginDeviceEventShutdown = 1,
};

// A device event for every plugin: eventType 0 (initialise) also sets the renderer kind the
// registry's graphics interface reports. The device-event callbacks of the registry run first.
// The OpenGL device sends its initialise and shutdown events.
void SendGraphicsDeviceEventToPlugins(void* nativeDevice, int deviceType, int eventType);

// Runs every plugin's MoxelRenderEvent, in load order, between the real device's plugin-event
// brackets; nothing without a device.
void IssuePluginRenderEvent(int eventID);

int GetNativePluginCount();
// The count the plugin's MoxelGetAudioEffectDefinitions returns; 0 for an index out of range or a
// plugin without one.
int GetPluginAudioEffectDefinitions(int index, void* definitions);

// Every plugin's MoxelPluginUnload, then closes the libraries and forgets them and the names.
void UnloadAllNativePlugins();

// The table's life, run by the runtime's initialise and clean-up table; exposed for tests.
void CreateNativePluginTable();
void DestroyNativePluginTable();
