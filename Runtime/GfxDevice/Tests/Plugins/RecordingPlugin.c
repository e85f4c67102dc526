/* A native plugin for the engine's tests. It exports the entry points the engine looks for (the
 * variant built with RECORDING_PLUGIN_WITHOUT_LOAD leaves MoxelPluginLoad out) and reports every
 * call to the recorder that the test registers in the interface registry, also to its own list
 * for a variant that never sees the registry. */

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct
{
    uint64_t high;
    uint64_t low;
} InterfaceGUID;

typedef struct
{
    void* (*LookUpInterface)(InterfaceGUID guid);
    void (*AddInterface)(InterfaceGUID guid, void* pointer);
    void* (*LookUpInterfaceByWords)(uint64_t high, uint64_t low);
    void (*AddInterfaceByWords)(uint64_t high, uint64_t low, void* pointer);
} InterfaceTable;

typedef struct
{
    int (*GetPluginRenderer)(void);
    void (*AddDeviceEventCallback)(void (*callback)(int));
    void (*RemoveDeviceEventCallback)(void (*callback)(int));
    int (*AllocatePluginEventIds)(int count);
} GraphicsInterface;

/* What the test registers under the identifier below: one call per event. */
typedef struct
{
    void (*Record)(const char* plugin, const char* event, int first, int second);
} Recorder;

#define RECORDER_HIGH 0x5445535452454344ull
#define RECORDER_LOW 0x00000000000000A1ull

static Recorder* s_Recorder;
static char s_Log[1024];

static void Record(const char* event, int first, int second)
{
    size_t used = strlen(s_Log);
    snprintf(s_Log + used, sizeof(s_Log) - used, "%s %d %d;", event, first, second);
    if (s_Recorder != NULL)
        s_Recorder->Record(RECORDING_PLUGIN_NAME, event, first, second);
}

EXPORT const char* RecordingPluginLog(void)
{
    return s_Log;
}

#ifndef RECORDING_PLUGIN_WITHOUT_LOAD
EXPORT void MoxelPluginLoad(InterfaceTable* interfaces)
{
    GraphicsInterface* graphics;
    s_Recorder = (Recorder*)interfaces->LookUpInterfaceByWords(RECORDER_HIGH, RECORDER_LOW);
    graphics =
        (GraphicsInterface*)interfaces->LookUpInterfaceByWords(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull);
    Record("load", graphics != NULL ? graphics->GetPluginRenderer() : -1, 0);
}

EXPORT void MoxelPluginUnload(void)
{
    Record("unload", 0, 0);
}
#endif

EXPORT void MoxelSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    Record("device", deviceType, eventType);
    (void)device;
}

EXPORT void MoxelRenderEvent(int eventID)
{
    Record("render", eventID, 0);
}

EXPORT int MoxelGetAudioEffectDefinitions(void* definitions)
{
    (void)definitions;
    return RECORDING_PLUGIN_EFFECTS;
}

EXPORT void MoxelRenderingExtEvent(int eventID, void* data)
{
    Record("ext", eventID, 0);
    (void)data;
}
