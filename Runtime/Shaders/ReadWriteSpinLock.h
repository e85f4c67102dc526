#pragma once
// The shader name registries' lock is the shared reader/writer spin lock.

#include "Runtime/Threads/ReadWriteSpinLock.h"
