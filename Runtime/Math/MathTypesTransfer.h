#pragma once
// Part of the serialization layer (Tools/Layers.txt): the stored forms of the math types, kept
// beside them.
// How the math value types take part in Transfer bodies: Vector2f as "Vector2f" (x, y), Vector3f
// as "Vector3f" (x, y, z), Vector4f as "Vector4f" (x, y, z, w), Quaternionf as "Quaternionf"
// (x, y, z, w), ColorRGBAf as "ColorRGBA" (r, g, b, a) and Rectf as "Rectf" (version 2: x, y,
// width, height), each field a "float". Include this header (not the type's own) wherever such a
// value is serialized.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"

template <>
struct SerializeTraits<Vector2f>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <>
struct SerializeTraits<Vector3f>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <>
struct SerializeTraits<Vector4f>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
struct SerializeTraits<Rectf>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template <>
struct SerializeTraits<Quaternionf>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
struct SerializeTraits<ColorRGBAf>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

// Their stored forms are their float fields and nothing else: the bound on element counts read.
template <>
constexpr std::uint64_t MinimalSerializedSize<Vector3f>()
{
    return 3 * sizeof(float);
}
template <>
constexpr std::uint64_t MinimalSerializedSize<Quaternionf>()
{
    return 4 * sizeof(float);
}
template <>
constexpr std::uint64_t MinimalSerializedSize<ColorRGBAf>()
{
    return 4 * sizeof(float);
}
