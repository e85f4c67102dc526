#pragma once
// Destroying an object after a delay: a delayed call (DelayedCallManager.h) on the fixed-step and
// frame clocks that destroys the object under the usual rules (DestroyObjectChecked) at the first
// fixed-step or frame run of delayed calls due delay seconds after the earlier of the two clocks,
// and also when the delayed-call queue is cleared at shutdown. An object gone by then is not
// touched; a null object's call is dropped when it comes due. Main thread only.

class Object;

// Queues the destruction; false, with an error, when there is no delayed-call manager or the
// delay is not a finite number.
bool DestroyObjectDelayed(Object* object, float delaySeconds);

// The delayed call's work: destroys the object with its dependency check; always 0.
int DestroyDelayedCallback(Object* object, void* userData);
