#pragma once
// What cluster input and synchronisation, below the player, need of the player's layer, which
// installs it: whether the game was built with cluster rendering (the build settings' flag; false
// without an installed query), and keeping the player running without window focus once the
// machine has a cluster role (nothing without an installed hook). Main thread only.

void SetClusterRenderingQuery(bool (*query)());
bool IsClusterRenderingEnabled();

void SetClusterRunInBackgroundHook(void (*hook)());
void RequestClusterRunInBackground();
