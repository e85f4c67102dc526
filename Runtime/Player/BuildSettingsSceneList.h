#pragma once
// The build settings as the scene manager sees them (SceneBuildList): the scenes of manager slot
// 10's BuildSettings with their level files and lookups. Engine start-up installs it; without
// build settings loaded the build lists no scene.

void InstallBuildSettingsSceneList();
void UninstallBuildSettingsSceneList();
