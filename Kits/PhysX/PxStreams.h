#pragma once
// Byte streams through which cooking writes cooked meshes and mesh creation reads them back, and
// the kit's in-memory pair: a growing output buffer and a bounded reader over borrowed bytes.
// Buffers are allocated under the Physics memory label. One thread uses a stream at a time.

#include "Kits/PhysX/PxMath.h"
#include "Runtime/Core/Containers/DynamicArray.h"

namespace physx
{
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    // Bytes accepted; fewer than count means the stream is full.
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // Bytes read; fewer than count means the data ended.
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};

class PxDefaultMemoryOutputStream : public PxOutputStream
{
public:
    PxDefaultMemoryOutputStream();
    PxU32 write(const void* src, PxU32 count) override;
    const PxU8* getData() const { return mData.data(); }
    PxU32 getSize() const { return static_cast<PxU32>(mData.size()); }

private:
    dynamic_array<PxU8> mData;
};

// Reads the bytes it is given without owning them; never past their end.
class PxDefaultMemoryInputData : public PxInputStream
{
public:
    PxDefaultMemoryInputData(const PxU8* data, PxU32 length) : mData(data), mSize(length), mPos(0) {}
    PxU32 read(void* dest, PxU32 count) override;

private:
    const PxU8* mData;
    PxU32 mSize;
    PxU32 mPos;
};
} // namespace physx
