#pragma once
// The object model as the benchmark cases share it. Every case that needs classes, transforms or
// the persistent manager calls EnsureObjectModelWorld first; the classes are registered and numbered
// once per process (registering them again would make every record conflict with itself), and a set-up
// failure stops the run before anything is timed.

// Registers every engine class and the serialized test asset, numbers them, starts the event
// manager, the transform dispatchers and the message handler. Idempotent.
void EnsureObjectModelWorld();

// The scratch folder the local file system, the asynchronous reader and the persistent manager
// work in, made and mounted on first call after EnsureObjectModelWorld. Null when it cannot be.
const char* EnsureFileWorld();
