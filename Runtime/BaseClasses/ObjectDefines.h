#pragma once
// The small value types the object model shares with every module that names objects: instance
// IDs, persistent class numbers and the creation modes handed to class factories.

#include <cstdint>

// An object's identity. 0 is no object; run-time objects have negative even IDs, objects of
// serialized files positive ones; -1 and -2 are never IDs.
typedef std::int32_t InstanceID;

// The persistent class number written into serialized files; -1 never names a class.
typedef std::int32_t ClassID;

// How ProduceObject and the class factories enter a new object into the instance-ID map.
enum ObjectCreationMode : std::int32_t
{
    kCreateObjectDefault = 0,       // registered under the instance-ID lock
    kCreateObjectUnregistered = 1,  // not registered: the caller registers it later
    kCreateObjectDefaultNoLock = 2, // registered; the caller already holds the instance-ID lock
};
