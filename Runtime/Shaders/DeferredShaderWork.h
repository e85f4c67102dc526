#pragma once
// Shader work that cannot happen while passes are being applied: a pass whose variants all failed
// queues its shader here from whichever thread renders, and the main thread processes the queues
// once per frame (the player loop's shader step, and camera rendering): support checks prune
// passes and sub-shaders the device cannot run, and invalidated shaders (or those with nothing
// left) switch to the shared error form. The queues are swapped out under their lock, so render
// threads can queue while the processing runs.

class Shader;

// Queue by instance ID (0 for null); any thread.
void QueueShaderInvalidation(const Shader* shader);
void QueueShaderSupportCheck(const Shader* shader);
// Main thread. Nothing happens when both queues are empty.
void ProcessDeferredShaderWork();
// Whether either queue holds an entry.
bool HasDeferredShaderWork();
