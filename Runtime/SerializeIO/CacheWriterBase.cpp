#include "Runtime/SerializeIO/CacheWriterBase.h"

#include "Runtime/Logging/LogAssert.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
