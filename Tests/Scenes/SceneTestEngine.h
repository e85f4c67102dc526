#pragma once
// Test support for scenes over the engine as the player starts it, once per test process, on a data
// folder of its own (a fresh temporary folder; the built-in resources still come from the build's
// data folder). Scenes are written into that folder with the build's level writer; a scene list
// stands in for the build settings, the player's unloading of a scene's game objects is done the
// way the player does it, and the scene events that reach scripts are recorded as text. Main
// thread.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"

class GameObject;
class Transform;

namespace scenetest
{
// One game object to write: its name, the index of its parent among the objects written before it
// (-1: a root), and whether it carries a mesh filter with the scene's shared mesh.
struct WrittenObject
{
    std::string name;
    int parent = -1;
    bool withMesh = false;
};

struct EngineFixture
{
    // Starts the engine once for the process; the folder is the data folder.
    static bool Start();
    static const std::string& Folder();
};

// The scene at build index: "Assets/Scenes/<name>.moxel", written as "level<index>" with its
// shared assets ("sharedassets<index>.assets"; a mesh named "<name>Mesh" when an object asks for
// one). The build list holds index afterwards; indices must be fresh for every scene of a process.
bool WriteScene(int buildIndex, const std::string& name, const std::vector<WrittenObject>& objects);
// The same path and index with a level file whose bytes the test gives.
void WriteRawScene(int buildIndex, const std::string& name, const std::vector<std::uint8_t>& levelBytes);

// The recorded events, in order: "unloaded <name>", "active <name|-> <name>", "loaded <name> <mode>",
// "level <build index>" (one per "OnLevelWasLoaded" heard by a root game object's transform);
// scenes named by their scene names, "-" for none.
std::vector<std::string>& Events();

// The names of the root game objects of a scene, earliest first.
std::vector<std::string> RootNames(const RuntimeScene& scene);

// Runs frames of the preload manager until the condition holds (false after a minute).
bool RunFramesUntil(const std::function<bool()>& condition);

// Destroys every scene's game objects and drops every scene but a fresh active empty one, so that
// each test starts from the same state; waits for every queued operation first.
void ResetScenes();

class SceneTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EngineFixture::Start()); }
    void SetUp() override;
    void TearDown() override;
};
} // namespace scenetest
