#pragma once
// Whether the game was built with cluster rendering: the build settings' flag, which the player's
// layer owns and installs as a query here, so that cluster input and synchronisation, below the
// player, can ask. Without an installed query the answer is false. Main thread only.

void SetClusterRenderingQuery(bool (*query)());
bool IsClusterRenderingEnabled();
