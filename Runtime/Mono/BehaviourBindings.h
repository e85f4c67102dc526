#pragma once
// The internal calls of MoxelEngine.Behaviour: the enabled flag, and whether the behaviour runs
// (enabled on a game object active in the hierarchy).

void RegisterBehaviourBindings();
