#pragma once
// The engine's start-up and shutdown around InitializeRuntime/CleanupRuntime, main thread only,
// once each.
//
// PlayerInitEngineNoGraphics enters the data folder, creates the persistent manager with its path
// remaps, initialises the engine without graphics (every class registered and numbered, messages
// numbered, manager slots typed, modules and class hooks, the player's loop steps), installs the
// data archive, requires "globalgamemanagers" and loads the six early global managers from it.
// PlayerInitEngineGraphics creates the graphics device and the job system, finishes the classes
// and loads the remaining global managers. CleanupEngine destroys every object and takes the
// engine down again; ShutdownEngineServices then ends the job system, the persistent manager and
// the background reader.
//
// Tools and tests that start the engine over a data folder without game data use
// InitializeEngineForDataFolder and InitializeEngineGraphics directly.

#include "Runtime/Core/Containers/String.h"

// What the engine's start and shutdown ask of the platform's window layer, which sits above the
// player: the screen manager made before the classes initialise and destroyed last, whether
// OpenGL contexts may be made at all (none in batch mode), and the platform's OpenGL contexts
// destroyed after the graphics device. The entry point installs them before the engine starts;
// an empty hook is skipped.
struct EnginePlatformHooks
{
    void (*createScreenManager)() = nullptr;
    void (*disableGraphicsContexts)(bool disabled) = nullptr;
    void (*destroyScreenManager)() = nullptr;
    void (*destroyGraphicsContexts)() = nullptr;
};
void SetEnginePlatformHooks(const EnginePlatformHooks& hooks);

// File references to the built-in resources are read from the files under dataFolderForRemaps.
void RegisterDefaultResourcePathRemaps(const core::string& dataFolderForRemaps);

// The engine without graphics over the data folder, without game data. False, with the reason
// printed, when the engine cannot run.
bool InitializeEngineForDataFolder(const core::string& dataFolder, const core::string& dataFolderForRemaps);
// InitializeEngineForDataFolder, then the game's early global managers. False, with the reason
// printed ("No GlobalGameManagers file was found at %s, quitting player!", "PlayerInitEngineNoGraphics
// settings: %s" and the like), when the player cannot start.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& dataFolderForRemaps);

// Whether the graphics start loads the built-in error shader. The tool that writes the built-in
// resources file starts without it: the file is not there yet, or is the one being replaced, and
// a shader loaded from it would share its instance ID with the one the tool makes.
enum class ErrorShaderAtStart
{
    kLoad,
    kSkip
};

// The graphics device (null device, OpenGL, ...) and the job system, the post-initialise hooks, the
// message handler table and the built-in resources. Once; false when no device could be made.
bool InitializeEngineGraphics(bool batchMode, ErrorShaderAtStart errorShader = ErrorShaderAtStart::kLoad);
// InitializeEngineGraphics, the check that the GPU can run the game (a refusal is logged with its
// reason), then the remaining global managers and their assets.
bool PlayerInitEngineGraphics(bool batchMode);

// Destroys every object, runs the class and module clean-ups and destroys the graphics device.
void CleanupEngine();
// The services that outlive CleanupEngine: the job system, the persistent manager (with the query
// of stored types it installed) and the background reader.
void ShutdownEngineServices();
