#pragma once
// Until the player loads a game's scenes, it makes a cube primitive to show the built-in
// resources, meshes, renderers, materials and colliders working together: the cube's mesh loads
// from the built-in resources file of the data folder and its box collider fits the mesh. Main
// thread, between engine start-up and clean-up; false, with the reason logged, when a step fails.

bool RunPrimitiveExercise();
