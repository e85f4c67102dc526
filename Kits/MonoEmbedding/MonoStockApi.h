#pragma once
// The functions of the stock Mono runtime (libmonosgen-2.0) that this layer builds on, declared
// here with the signatures of the runtime's embedding interface. Records stay opaque.

#include <cstdint>

extern "C"
{
    struct MonoArray;
    struct MonoAssemblyName;
    struct MonoClass;
    struct MonoClassField;
    struct MonoDomain;
    struct MonoDlFallbackHandler;
    struct MonoException;
    struct MonoImage;
    struct MonoMethod;
    struct MonoObject;
    struct MonoProperty;
    struct MonoString;
    struct MonoType;

    typedef std::int32_t mono_bool;

    typedef void* (*MonoDlFallbackLoad)(const char* name, int flags, char** error, void* userData);
    typedef void* (*MonoDlFallbackSymbol)(void* handle, const char* name, char** error, void* userData);
    typedef void* (*MonoDlFallbackClose)(void* handle, void* userData);
    typedef void (*MonoPrintCallback)(const char* text, mono_bool isStdout);
    typedef void (*MonoLogCallback)(const char* logDomain, const char* logLevel, const char* message,
                                    mono_bool fatal, void* userData);

    MonoDomain* mono_domain_get();
    MonoImage* mono_get_corlib();
    void mono_free(void* memory);
    MonoString* mono_string_empty_wrapper();
    MonoClass* mono_array_class_get(MonoClass* elementClass, std::uint32_t rank);
    MonoArray* mono_array_new_full(MonoDomain* domain, MonoClass* arrayClass, std::uintptr_t* lengths,
                                   std::intptr_t* lowerBounds);
    MonoClass* mono_class_get(MonoImage* image, std::uint32_t typeToken);
    std::uint32_t mono_class_get_flags(MonoClass* klass);
    MonoClass* mono_class_get_parent(MonoClass* klass);
    MonoType* mono_class_get_type(MonoClass* klass);
    MonoClassField* mono_class_get_fields(MonoClass* klass, void** iterator);
    mono_bool mono_class_is_valuetype(MonoClass* klass);
    mono_bool mono_class_is_enum(MonoClass* klass);
    MonoType* mono_class_enum_basetype(MonoClass* klass);
    MonoClass* mono_class_from_mono_type(MonoType* type);
    MonoClass* mono_method_get_class(MonoMethod* method);
    MonoProperty* mono_class_get_property_from_name(MonoClass* klass, const char* name);
    MonoObject* mono_property_get_value(MonoProperty* property, void* object, void** params,
                                        MonoObject** exception);
    MonoObject* mono_method_get_object(MonoDomain* domain, MonoMethod* method, MonoClass* refClass);
    MonoObject* mono_type_get_object(MonoDomain* domain, MonoType* type);
    MonoClass* mono_object_get_class(MonoObject* object);
    void* mono_object_unbox(MonoObject* object);
    MonoDomain* mono_object_get_domain(MonoObject* object);
    int mono_type_get_type(MonoType* type);
    std::uint32_t mono_field_get_flags(MonoClassField* field);
    MonoType* mono_field_get_type(MonoClassField* field);
    MonoObject* mono_gchandle_get_target(std::uint32_t handle);
    MonoAssemblyName* mono_assembly_name_new(const char* name);
    void mono_assembly_name_free(MonoAssemblyName* name);
    MonoException* mono_exception_from_name_msg(MonoImage* image, const char* nameSpace, const char* name,
                                                const char* message);
    MonoDlFallbackHandler* mono_dl_fallback_register(MonoDlFallbackLoad load, MonoDlFallbackSymbol symbol,
                                                     MonoDlFallbackClose close, void* userData);
    void mono_dl_fallback_unregister(MonoDlFallbackHandler* handler);
    void mono_trace_set_print_handler(MonoPrintCallback callback);
    void mono_trace_set_printerr_handler(MonoPrintCallback callback);
    void mono_trace_set_log_handler(MonoLogCallback callback, void* userData);
    int mono_runtime_set_main_args(int argc, char** argv);
    void mono_jit_cleanup(MonoDomain* domain);
    void mono_domain_set_config(MonoDomain* domain, const char* baseDirectory, const char* configFileName);
    void mono_runtime_set_shutting_down();
}
