#pragma once
// The Mono runtime's types as the scripting host sees them: opaque records that only the runtime
// reads, the few scalar types of its embedding interface, and the callback signatures it takes.
// Nothing here is defined by the runtime's own headers; the layouts the engine reads directly are
// in ScriptingObjectLayout.h.

#include <cstdarg>
#include <cstdint>

#include "Kits/MonoEmbedding/MonoAssemblyNameStorage.h"

extern "C"
{
    struct MonoArray;
    struct MonoAssembly;
    struct MonoAssemblyName;
    struct MonoClass;
    struct MonoClassField;
    struct MonoCustomAttrInfo;
    struct MonoDebugSourceLocation;
    struct MonoDlFallbackHandler;
    struct MonoDomain;
    struct MonoError;
    struct MonoException;
    struct MonoImage;
    struct MonoJitInfo;
    struct MonoLivenessState;
    struct MonoMethod;
    struct MonoMethodSignature;
    struct MonoObject;
    struct MonoProperty;
    struct MonoReflectionAssembly;
    struct MonoReflectionMethod;
    struct MonoReflectionType;
    struct MonoString;
    struct MonoThread;
    struct MonoType;
    struct MonoVTable;

    typedef std::int32_t mono_bool;
    typedef std::uint8_t mono_byte;
    typedef std::uint16_t mono_unichar2;
    typedef int MonoImageOpenStatus;
    typedef int MonoDebugFormat;

    typedef void (*MonoFunc)(void* data, void* userData);
    typedef int (*MonoBreakPolicyFunc)(MonoMethod* method);
    typedef void* (*MonoDlFallbackLoad)(const char* name, int flags, char** error, void* userData);
    typedef void* (*MonoDlFallbackSymbol)(void* handle, const char* name, char** error, void* userData);
    typedef void* (*MonoDlFallbackClose)(void* handle, void* userData);
    typedef const char* (*MonoFindPluginFunction)(const char* pluginName);
    typedef mono_bool (*MonoCoreClrPlatformCB)(const char* imageName);
    typedef int (*MonoVPrintfFunc)(const char* format, va_list args);
    typedef mono_bool (*MonoStackWalk)(MonoMethod* method, std::int32_t nativeOffset, std::int32_t ilOffset,
                                       mono_bool managed, void* data);
    // Receives live objects of the liveness calculation's filter class, count objects at a time.
    typedef void (*MonoLivenessRegisterObjects)(MonoObject** objects, int count, void* userData);
    typedef void (*MonoLivenessWorldCallback)();
}

// The runtime's assembly-name record is private to it: mono_assembly_name_parse fills storage of
// the embedding layer's size, which the other assembly-name functions then take as the record.
inline MonoAssemblyName* AssemblyNameIn(MonoAssemblyNameStorage& storage)
{
    return reinterpret_cast<MonoAssemblyName*>(storage.bytes);
}
