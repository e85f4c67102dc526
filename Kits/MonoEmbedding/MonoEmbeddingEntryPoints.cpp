// The engine-specific entry points of the scripting runtime, built over the stock runtime's
// embedding interface. Exported with C linkage under the names the scripting host resolves.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Kits/MonoEmbedding/MonoEmbeddingShared.h"
#include "Kits/MonoEmbedding/MonoStockApi.h"

namespace
{
typedef int (*VPrintfFunc)(const char* format, va_list args);

std::atomic<VPrintfFunc> s_VPrintf{nullptr};
std::atomic<bool> s_SocketSecurityEnabled{true};
char s_EmbeddingHostName[256];

int ForwardFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintfFunc function = s_VPrintf.load(std::memory_order_acquire);
    int written = function != nullptr ? function(format, args) : std::vfprintf(stderr, format, args);
    va_end(args);
    return written;
}

void ForwardPrint(const char* text, mono_bool)
{
    ForwardFormatted("%s", text);
}

void ForwardLog(const char*, const char*, const char* message, mono_bool, void*)
{
    ForwardFormatted("%s\n", message);
}

// True when the boolean property of a reflection object is set; false when it cannot be read.
bool ReadBooleanProperty(MonoObject* object, const char* propertyName)
{
    if (object == nullptr)
        return false;
    MonoProperty* property = mono_class_get_property_from_name(mono_object_get_class(object), propertyName);
    if (property == nullptr)
        return false;
    MonoObject* exception = nullptr;
    MonoObject* boxed = mono_property_get_value(property, object, nullptr, &exception);
    if (exception != nullptr || boxed == nullptr)
        return false;
    return *static_cast<const std::uint8_t*>(mono_object_unbox(boxed)) != 0;
}

MonoObject* MethodInfoOf(MonoMethod* method)
{
    return method != nullptr ? mono_method_get_object(mono_domain_get(), method, nullptr) : nullptr;
}

// Type attribute bits of ECMA-335.
constexpr std::uint32_t kTypeAttributeInterface = 0x20;
constexpr std::uint32_t kTypeAttributeAbstract = 0x80;
} // namespace

extern "C"
{
    MOXEL_MONO_EXPORT void mono_moxel_set_vprintf_func(VPrintfFunc function)
    {
        s_VPrintf.store(function, std::memory_order_release);
        mono_trace_set_print_handler(&ForwardPrint);
        mono_trace_set_printerr_handler(&ForwardPrint);
        mono_trace_set_log_handler(&ForwardLog, nullptr);
    }

    // Kept for the runtime's diagnostics; the stock runtime has no use of its own for it.
    MOXEL_MONO_EXPORT void mono_moxel_set_embeddinghostname(const char* name)
    {
        std::snprintf(s_EmbeddingHostName, sizeof(s_EmbeddingHostName), "%s", name != nullptr ? name : "");
    }

    MOXEL_MONO_EXPORT void mono_moxel_runtime_set_main_args(int argc, const char** argv)
    {
        mono_runtime_set_main_args(argc, const_cast<char**>(argv));
    }

    // The stock runtime has no socket policy check, so the setting is only recorded.
    MOXEL_MONO_EXPORT void mono_moxel_socket_security_enabled_set(mono_bool enabled)
    {
        s_SocketSecurityEnabled.store(enabled != 0, std::memory_order_relaxed);
    }

    MOXEL_MONO_EXPORT void mono_moxel_jit_cleanup(MonoDomain* domain)
    {
        mono_jit_cleanup(domain);
    }

    MOXEL_MONO_EXPORT void mono_moxel_domain_set_config(MonoDomain* domain, const char* baseDirectory,
                                                        const char* configFileName)
    {
        mono_domain_set_config(domain, baseDirectory, configFileName);
    }

    MOXEL_MONO_EXPORT MonoClass* mono_moxel_class_get(MonoImage* image, std::uint32_t typeToken)
    {
        return mono_class_get(image, typeToken);
    }

    MOXEL_MONO_EXPORT mono_bool mono_moxel_class_is_interface(MonoClass* klass)
    {
        return (mono_class_get_flags(klass) & kTypeAttributeInterface) != 0;
    }

    MOXEL_MONO_EXPORT mono_bool mono_moxel_class_is_abstract(MonoClass* klass)
    {
        return (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
    }

    // A generic method definition: it has type parameters of its own that nothing has filled in.
    MOXEL_MONO_EXPORT mono_bool moxel_mono_method_is_generic(MonoMethod* method)
    {
        return ReadBooleanProperty(MethodInfoOf(method), "IsGenericMethodDefinition");
    }

    // A method made by filling in type arguments: of a constructed generic method, or of a method of
    // a constructed generic class.
    MOXEL_MONO_EXPORT mono_bool moxel_mono_method_is_inflated(MonoMethod* method)
    {
        if (method == nullptr)
            return false;
        MonoObject* info = MethodInfoOf(method);
        if (ReadBooleanProperty(info, "IsGenericMethod") &&
            !ReadBooleanProperty(info, "IsGenericMethodDefinition"))
            return true;
        return IsInflatedClass(mono_method_get_class(method));
    }

    // A reflection method object keeps the runtime method right after its object header.
    MOXEL_MONO_EXPORT MonoMethod* moxel_mono_reflection_method_get_method(MonoObject* reflectionMethod)
    {
        if (reflectionMethod == nullptr)
            return nullptr;
        MonoMethod* method;
        std::memcpy(&method, reinterpret_cast<const char*>(reflectionMethod) + 16, sizeof(method));
        return method;
    }

    MOXEL_MONO_EXPORT MonoString* mono_moxel_string_empty_wrapper()
    {
        return mono_string_empty_wrapper();
    }

    MOXEL_MONO_EXPORT void mono_moxel_g_free(void* memory)
    {
        mono_free(memory);
    }

    // A negative length makes no array: taken unsigned it would ask for an enormous one.
    MOXEL_MONO_EXPORT MonoArray* mono_moxel_array_new_2d(MonoDomain* domain, MonoClass* elementClass,
                                                         std::int64_t length0, std::int64_t length1)
    {
        if (length0 < 0 || length1 < 0)
            return nullptr;
        std::uintptr_t lengths[2] = {static_cast<std::uintptr_t>(length0),
                                     static_cast<std::uintptr_t>(length1)};
        return mono_array_new_full(domain, mono_array_class_get(elementClass, 2), lengths, nullptr);
    }

    MOXEL_MONO_EXPORT MonoArray* mono_moxel_array_new_3d(MonoDomain* domain, MonoClass* elementClass,
                                                         std::int64_t length0, std::int64_t length1,
                                                         std::int64_t length2)
    {
        if (length0 < 0 || length1 < 0 || length2 < 0)
            return nullptr;
        std::uintptr_t lengths[3] = {static_cast<std::uintptr_t>(length0),
                                     static_cast<std::uintptr_t>(length1),
                                     static_cast<std::uintptr_t>(length2)};
        return mono_array_new_full(domain, mono_array_class_get(elementClass, 3), lengths, nullptr);
    }

    // The stock runtime reports loader failures as they happen and keeps none pending, so the
    // exception carries a general text.
    MOXEL_MONO_EXPORT MonoException* mono_moxel_loader_get_last_error_and_error_prepare_exception()
    {
        return mono_exception_from_name_msg(mono_get_corlib(), "System", "TypeLoadException",
                                            "A type or method could not be loaded");
    }
}
