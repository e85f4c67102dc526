#pragma once
// Stored forms of the value types that sprites serialize and the math library has no stored form
// for: a rectangle as "Rectf" (version 2: x, y, width, height), a Vector4f as "Vector4f" (x, y, z,
// w) and a GUID as "GUID" (data[0] to data[3]). Each is a view over the caller's value, made on
// the spot inside a Transfer body.

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/GUID.h"

struct StoredRectf
{
    MOXEL_DECLARE_SERIALIZE(Rectf)
    Rectf& value;
};

template <class TransferFunction>
void StoredRectf::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.width, "width");
    transfer.Transfer(value.height, "height");
}

struct StoredVector4f
{
    MOXEL_DECLARE_SERIALIZE(Vector4f)
    Vector4f& value;
};

template <class TransferFunction>
void StoredVector4f::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.z, "z");
    transfer.Transfer(value.w, "w");
}

struct StoredGUIDValue
{
    MOXEL_DECLARE_SERIALIZE(GUID)
    GUID& value;
};

template <class TransferFunction>
void StoredGUIDValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value.data[0], "data[0]");
    transfer.Transfer(value.data[1], "data[1]");
    transfer.Transfer(value.data[2], "data[2]");
    transfer.Transfer(value.data[3], "data[3]");
}

// Transfers value as a named field through its stored view.
template <class View, class Value, class TransferFunction>
void TransferStoredView(TransferFunction& transfer, Value& value, const char* name,
                        TransferMetaFlags metaFlags = kNoMetaFlags)
{
    View view{value};
    transfer.Transfer(view, name, metaFlags);
}
