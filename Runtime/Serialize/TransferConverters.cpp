#include "Runtime/Serialize/TransferConverters.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Serialize/RenamedFields.h"

namespace
{
using ConverterKey = std::pair<const char*, const char*>;
using ConverterTable =
    std::map<ConverterKey, ConversionFunction*, SerializedNamePairLess,
             stl_allocator<std::pair<const ConverterKey, ConversionFunction*>, kMemSerialization>>;

ConverterTable* s_Converters = nullptr;

void InitializeConvertersEntry(void*)
{
    InitializeTypeConverterTable();
}

void CleanupConvertersEntry(void*)
{
    CleanupTypeConverterTable();
}

RegisterRuntimeInitializeAndCleanup s_ConvertersEntry(&InitializeConvertersEntry, &CleanupConvertersEntry);

// A stored bool is one byte; unlike the destination bool it is copied as a byte, not normalised.
struct StoredBool
{
    std::uint8_t byte;
};

template <typename T>
struct IntegerType
{
    using Value = T;
};
template <>
struct IntegerType<StoredBool>
{
    using Value = std::uint8_t;
};

template <typename Stored, typename New>
bool ConvertInteger(void* data, SafeReadTransfer& transfer)
{
    typename IntegerType<Stored>::Value stored = 0;
    transfer.ReadStoredValue(stored);
    if constexpr (std::is_same_v<New, StoredBool>)
    {
        const std::uint8_t byte = std::is_same_v<Stored, StoredBool> ? stored : (stored != 0 ? 1 : 0);
        std::memcpy(data, &byte, 1);
    }
    else
    {
        // Integer conversion widens by the stored type's signedness and narrows to the low bits.
        const New value = static_cast<New>(stored);
        std::memcpy(data, &value, sizeof(New));
    }
    return true;
}

bool ConvertFloatToDouble(void* data, SafeReadTransfer& transfer)
{
    float stored = 0.0f;
    transfer.ReadStoredValue(stored);
    const double value = stored;
    std::memcpy(data, &value, sizeof(value));
    return true;
}

bool ConvertDoubleToFloat(void* data, SafeReadTransfer& transfer)
{
    double stored = 0.0;
    transfer.ReadStoredValue(stored);
    const float value = static_cast<float>(stored);
    std::memcpy(data, &value, sizeof(value));
    return true;
}

bool ConvertIntToFloat(void* data, SafeReadTransfer& transfer)
{
    std::int32_t stored = 0;
    transfer.ReadStoredValue(stored);
    const float value = static_cast<float>(stored);
    std::memcpy(data, &value, sizeof(value));
    return true;
}

// A stored class ID to the class's type record; all bits set in the stored width is none.
template <typename Stored>
bool ConvertClassIDToType(void* data, SafeReadTransfer& transfer)
{
    using Unsigned = std::make_unsigned_t<Stored>;
    Stored stored = 0;
    transfer.ReadStoredValue(stored);
    const TypeInfo* type = nullptr;
    if (static_cast<Unsigned>(stored) != static_cast<Unsigned>(~Unsigned(0)))
    {
        const ClassID classID = static_cast<ClassID>(stored);
        type = FindTypeByClassID(classID);
        if (type == nullptr)
            type = GetUnregisteredTypeForClassID(classID);
    }
    std::memcpy(data, &type, sizeof(type));
    return true;
}

template <typename T>
struct TypeName;
#define MOXEL_CONVERTER_TYPE_NAME(CppType, Text)                                                             \
    template <>                                                                                              \
    struct TypeName<CppType>                                                                                 \
    {                                                                                                        \
        static constexpr const char* kText = Text;                                                           \
    };
MOXEL_CONVERTER_TYPE_NAME(std::uint64_t, "UInt64")
MOXEL_CONVERTER_TYPE_NAME(std::int64_t, "SInt64")
MOXEL_CONVERTER_TYPE_NAME(std::int32_t, "int")
MOXEL_CONVERTER_TYPE_NAME(std::uint32_t, "unsigned int")
MOXEL_CONVERTER_TYPE_NAME(std::uint16_t, "UInt16")
MOXEL_CONVERTER_TYPE_NAME(std::int16_t, "SInt16")
MOXEL_CONVERTER_TYPE_NAME(std::uint8_t, "UInt8")
MOXEL_CONVERTER_TYPE_NAME(std::int8_t, "SInt8")
MOXEL_CONVERTER_TYPE_NAME(StoredBool, "bool")
#undef MOXEL_CONVERTER_TYPE_NAME

// One row of the integer matrix, in the column order UInt64, SInt64, int, unsigned int, UInt16,
// SInt16, UInt8, SInt8, bool.
template <typename Stored>
void RegisterIntegerRow()
{
    const char* stored = TypeName<Stored>::kText;
    RegisterTypeConverter(stored, "UInt64", &ConvertInteger<Stored, std::uint64_t>);
    RegisterTypeConverter(stored, "SInt64", &ConvertInteger<Stored, std::int64_t>);
    RegisterTypeConverter(stored, "int", &ConvertInteger<Stored, std::int32_t>);
    RegisterTypeConverter(stored, "unsigned int", &ConvertInteger<Stored, std::uint32_t>);
    RegisterTypeConverter(stored, "UInt16", &ConvertInteger<Stored, std::uint16_t>);
    RegisterTypeConverter(stored, "SInt16", &ConvertInteger<Stored, std::int16_t>);
    RegisterTypeConverter(stored, "UInt8", &ConvertInteger<Stored, std::uint8_t>);
    RegisterTypeConverter(stored, "SInt8", &ConvertInteger<Stored, std::int8_t>);
    RegisterTypeConverter(stored, "bool", &ConvertInteger<Stored, StoredBool>);
}
} // namespace

void InitializeTypeConverterTable()
{
    if (s_Converters == nullptr)
        s_Converters = MOXEL_NEW(ConverterTable, kMemSerialization);
}

void CleanupTypeConverterTable()
{
    MOXEL_DELETE(s_Converters, kMemSerialization);
    s_Converters = nullptr;
}

void RegisterTypeConverter(const char* storedType, const char* newType, ConversionFunction* function)
{
    InitializeTypeConverterTable();
    if (s_Converters == nullptr || storedType == nullptr || newType == nullptr)
        return;
    (*s_Converters)[ConverterKey(storedType, newType)] = function;
}

ConversionFunction* FindTypeConverter(const char* storedType, const char* newType)
{
    if (s_Converters == nullptr || storedType == nullptr || newType == nullptr)
        return nullptr;
    const auto found = s_Converters->find(ConverterKey(storedType, newType));
    return found != s_Converters->end() ? found->second : nullptr;
}

void RegisterTypeConverters()
{
    RegisterTypeConverter("float", "double", &ConvertFloatToDouble);
    RegisterTypeConverter("double", "float", &ConvertDoubleToFloat);
    RegisterTypeConverter("int", "float", &ConvertIntToFloat);
    RegisterIntegerRow<std::uint64_t>();
    RegisterIntegerRow<std::int32_t>();
    RegisterIntegerRow<std::uint32_t>();
    RegisterIntegerRow<std::uint16_t>();
    RegisterIntegerRow<std::int16_t>();
    RegisterIntegerRow<std::uint8_t>();
    RegisterIntegerRow<std::int8_t>();
    RegisterIntegerRow<StoredBool>();
    RegisterTypeConverter("SInt16", "Type*", &ConvertClassIDToType<std::int16_t>);
    RegisterTypeConverter("UInt16", "Type*", &ConvertClassIDToType<std::uint16_t>);
    RegisterTypeConverter("int", "Type*", &ConvertClassIDToType<std::int32_t>);
    RegisterTypeConverter("unsigned int", "Type*", &ConvertClassIDToType<std::uint32_t>);
}

void ClearTypeConverters()
{
    if (s_Converters != nullptr)
        s_Converters->clear();
}
