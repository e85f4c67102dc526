#pragma once
// The engine-wide destruction at shutdown: every game-object tree that is not persistent is
// destroyed through the destroy rules (those marked to survive unloading last), then every live
// object is deleted in the order that keeps managers alive longest (ordinary objects, survivors,
// the managers of the context from the last slot down, then whatever is left), with the
// before-destroy, after-destroy and after-destroy-all callback lists run around the steps. Main
// thread; the engine's clean-up calls it first.

void UnloadAllObjects();
