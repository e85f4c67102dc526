#pragma once
// The headless player the scripted benchmarks run in, started once by the executable's main: the
// scripting runtime as the player starts it, then the engine over a copy of the build's data
// folder whose script assembly is the sample game's with the benchmarks' scripts added, with an
// empty scene active and the frame-rate wait of the time step left out.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoFunctions.h"

class GameObject;
class MonoBehaviour;

namespace scriptedplayer
{
// Starts the player in a temporary home of its own, which is returned; aborts with a message
// when it cannot.
std::string Start();
// A class of the benchmarks' scripts (namespace MoxelBench); aborts when it is missing.
MonoClass* FindScriptClass(const char* name);
// count game objects, each with one enabled behaviour of the script class; aborts on failure.
std::vector<GameObject*> MakeScriptedObjects(MonoClass* script, int count);
// The behaviour of one of those objects.
MonoBehaviour& ScriptOf(GameObject& go);
void DestroyAll(const std::vector<GameObject*>& objects);
// One iteration of the player's frame loop: the window events, then the player loop.
void RunFrame();
[[noreturn]] void Fail(const char* what);
} // namespace scriptedplayer
