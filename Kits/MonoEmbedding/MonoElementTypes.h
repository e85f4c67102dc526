#pragma once
// The element type codes of ECMA-335 (partition II, 23.1.16) that the runtime's type queries
// return (mono_type_get_type), as far as the embedding layer and the scripting host test them.

enum MonoElementType : int
{
    kMonoElementBoolean = 0x02,
    kMonoElementChar = 0x03,
    kMonoElementInt8 = 0x04,
    kMonoElementInt32 = 0x08,
    kMonoElementDouble = 0x0d,
    kMonoElementString = 0x0e,
    kMonoElementPointer = 0x0f,
    kMonoElementValueType = 0x11,
    kMonoElementClass = 0x12,
    kMonoElementArray = 0x14,
    kMonoElementGenericInstance = 0x15,
    kMonoElementIntPtr = 0x18,
    kMonoElementUIntPtr = 0x19,
    kMonoElementFunctionPointer = 0x1b,
    kMonoElementObject = 0x1c,
    kMonoElementSingleDimensionArray = 0x1d,
};
