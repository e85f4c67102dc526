#include "Kits/PhysX/PxStreams.h"

#include <cstring>

namespace physx
{
PxDefaultMemoryOutputStream::PxDefaultMemoryOutputStream() : mData(kMemPhysics) {}

PxU32 PxDefaultMemoryOutputStream::write(const void* src, PxU32 count)
{
    const size_t old = mData.size();
    if (count > 0xFFFFFFFFu - old)
        return 0;
    // Grow geometrically: cooking writes many small pieces.
    if (old + count > mData.capacity())
    {
        size_t wanted = mData.capacity() * 2;
        if (wanted < old + count)
            wanted = old + count;
        if (wanted < 4096)
            wanted = 4096;
        if (!mData.reserve(wanted))
            return 0;
    }
    if (!mData.resize(old + count))
        return 0;
    std::memcpy(mData.data() + old, src, count);
    return count;
}

PxU32 PxDefaultMemoryInputData::read(void* dest, PxU32 count)
{
    const PxU32 available = mSize - mPos;
    const PxU32 taken = count < available ? count : available;
    if (taken > 0)
        std::memcpy(dest, mData + mPos, taken);
    mPos += taken;
    return taken;
}
} // namespace physx
