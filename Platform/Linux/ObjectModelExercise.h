#pragma once
// Until the player loads a game's scenes, it builds a small hierarchy in code to show the object
// model at work: game objects with transforms, parenting, world space, instantiation and
// destruction. Runs on the main thread between engine start-up and clean-up; false, with the
// reason logged, when a step fails.

bool RunObjectModelExercise();
