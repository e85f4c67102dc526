#pragma once
// How each C++ type takes part in a Transfer body: its serialized type name and the steps its
// fields take. Scalars are one basic-data step; strings are an "Array" of "char" (meta flag 0x1)
// followed by an alignment step; dynamic arrays are an "Array" of "data" elements; pairs are
// "first" and "second". Any other type is a composite that declares its own type name and
// Transfer body:
//
//     struct Rangef
//     {
//         MOXEL_DECLARE_SERIALIZE(Rangef)
//         float m_Min;
//         float m_Max;
//     };
//     template <class TransferFunction>
//     void Rangef::Transfer(TransferFunction& transfer)
//     {
//         transfer.Transfer(m_Min, "m_Min");
//         transfer.Transfer(m_Max, "m_Max");
//     }

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFlags.h"

#define MOXEL_DECLARE_SERIALIZE(TypeName)                                                                    \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #TypeName;                                                                                    \
    }                                                                                                        \
    template <class TransferFunction>                                                                        \
    void Transfer(TransferFunction& transfer);

template <typename T, typename Enable = void>
struct SerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <typename T>
struct SerializeBasicTraits
{
    static constexpr bool kIsBasicType = true;
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define MOXEL_SERIALIZE_BASIC_TYPE(CppType, Name)                                                            \
    template <>                                                                                              \
    struct SerializeTraits<CppType> : SerializeBasicTraits<CppType>                                          \
    {                                                                                                        \
        static const char* GetTypeString() { return Name; }                                                  \
    };

MOXEL_SERIALIZE_BASIC_TYPE(bool, "bool")
MOXEL_SERIALIZE_BASIC_TYPE(char, "char")
MOXEL_SERIALIZE_BASIC_TYPE(std::int8_t, "SInt8")
MOXEL_SERIALIZE_BASIC_TYPE(std::uint8_t, "UInt8")
MOXEL_SERIALIZE_BASIC_TYPE(std::int16_t, "SInt16")
MOXEL_SERIALIZE_BASIC_TYPE(std::uint16_t, "UInt16")
MOXEL_SERIALIZE_BASIC_TYPE(std::int32_t, "int")
MOXEL_SERIALIZE_BASIC_TYPE(std::uint32_t, "unsigned int")
MOXEL_SERIALIZE_BASIC_TYPE(std::int64_t, "SInt64")
MOXEL_SERIALIZE_BASIC_TYPE(std::uint64_t, "UInt64")
MOXEL_SERIALIZE_BASIC_TYPE(float, "float")
MOXEL_SERIALIZE_BASIC_TYPE(double, "double")

#undef MOXEL_SERIALIZE_BASIC_TYPE

template <>
struct SerializeTraits<core::string>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data, kMetaFlagStringArray);
        transfer.Align();
    }
};

template <typename T>
struct SerializeTraits<dynamic_array<T>>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(dynamic_array<T>& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data, kNoMetaFlags);
    }
};

template <typename First, typename Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// The fewest bytes one element of the type can take in a stream: a bound on element counts read
// from data. Composites count at least one byte.
template <typename T>
constexpr std::uint64_t MinimalSerializedSize()
{
    if constexpr (SerializeTraits<T>::kIsBasicType)
        return sizeof(T);
    else
        return 1;
}

// Resizes a container that was read; false when it could not take count elements.
template <typename Container>
bool ResizeSerializedContainer(Container& data, std::uint64_t count)
{
    data.resize(static_cast<size_t>(count));
    return data.size() == count;
}
