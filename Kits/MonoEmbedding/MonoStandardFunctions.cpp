// Embedding functions that the scripting host resolves by name but that the stock runtime does
// not export, built here over what it does export.

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Kits/MonoEmbedding/MonoAssemblyNameStorage.h"
#include "Kits/MonoEmbedding/MonoElementTypes.h"
#include "Kits/MonoEmbedding/MonoEmbeddingShared.h"
#include "Kits/MonoEmbedding/MonoStockApi.h"

namespace
{
// The ECMA-335 field attribute bit of static fields.
constexpr std::uint32_t kFieldAttributeStatic = 0x10;

std::mutex s_UserDataMutex;
std::unordered_map<MonoClass*, void*> s_ClassUserData;

typedef const char* (*FindPluginCallback)(const char* pluginName);
std::atomic<FindPluginCallback> s_FindPlugin{nullptr};
MonoDlFallbackHandler* s_PluginLoader = nullptr;

void* LoadPlugin(const char* name, int, char** error, void*)
{
    FindPluginCallback find = s_FindPlugin.load(std::memory_order_acquire);
    const char* path = find != nullptr && name != nullptr ? find(name) : nullptr;
    if (path == nullptr)
        return nullptr;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr)
        *error = nullptr;
    return handle;
}

void* FindPluginSymbol(void* handle, const char* name, char**, void*)
{
    return dlsym(handle, name);
}

void* ClosePlugin(void* handle, void*)
{
    dlclose(handle);
    return nullptr;
}

bool IsBlittableType(MonoType* type, int depth);

// A value type whose instance fields are all blittable, or a class whose parents' and own instance
// fields are; depth guards against malformed recursive layouts.
bool IsBlittableClass(MonoClass* klass, int depth)
{
    if (klass == nullptr || depth > 32)
        return false;
    if (mono_class_is_enum(klass))
        return IsBlittableType(mono_class_enum_basetype(klass), depth + 1);
    if (!mono_class_is_valuetype(klass))
    {
        MonoClass* parent = mono_class_get_parent(klass);
        if (parent != nullptr && !IsBlittableClass(parent, depth + 1))
            return false;
    }
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & kFieldAttributeStatic) != 0)
            continue;
        if (!IsBlittableType(mono_field_get_type(field), depth + 1))
            return false;
    }
    return true;
}

bool IsBlittableType(MonoType* type, int depth)
{
    if (type == nullptr)
        return false;
    const int code = mono_type_get_type(type);
    if (code == kMonoElementBoolean || code == kMonoElementChar)
        return false;
    if ((code >= kMonoElementInt8 && code <= kMonoElementDouble) || code == kMonoElementPointer ||
        code == kMonoElementIntPtr || code == kMonoElementUIntPtr || code == kMonoElementFunctionPointer)
        return true;
    if (code == kMonoElementValueType || code == kMonoElementGenericInstance)
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        return klass != nullptr && mono_class_is_valuetype(klass) && IsBlittableClass(klass, depth);
    }
    return false;
}

bool ReadTypeProperty(MonoClass* klass, const char* propertyName)
{
    MonoObject* typeObject = mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
    if (typeObject == nullptr)
        return false;
    MonoProperty* property =
        mono_class_get_property_from_name(mono_object_get_class(typeObject), propertyName);
    if (property == nullptr)
        return false;
    MonoObject* exception = nullptr;
    MonoObject* boxed = mono_property_get_value(property, typeObject, nullptr, &exception);
    return exception == nullptr && boxed != nullptr &&
           *static_cast<const std::uint8_t*>(mono_object_unbox(boxed)) != 0;
}
} // namespace

bool IsInflatedClass(MonoClass* klass)
{
    return klass != nullptr && mono_type_get_type(mono_class_get_type(klass)) == kMonoElementGenericInstance;
}

extern "C"
{
    // Native plugins named by scripts are located through the callback when the runtime's own search
    // fails.
    MOXEL_MONO_EXPORT void mono_set_find_plugin_callback(FindPluginCallback callback)
    {
        s_FindPlugin.store(callback, std::memory_order_release);
        if (callback != nullptr && s_PluginLoader == nullptr)
            s_PluginLoader = mono_dl_fallback_register(&LoadPlugin, &FindPluginSymbol, &ClosePlugin, nullptr);
        else if (callback == nullptr && s_PluginLoader != nullptr)
        {
            mono_dl_fallback_unregister(s_PluginLoader);
            s_PluginLoader = nullptr;
        }
    }

    // The stock runtime has neither the CoreCLR security modes nor a metadata verifier that is on by
    // default; both already behave as mode 0 (off), the only mode the player selects.
    MOXEL_MONO_EXPORT void mono_security_set_mode(int) {}
    MOXEL_MONO_EXPORT void mono_verifier_set_mode(int) {}

    // The stock runtime takes its unhandled-exception policy from the domain configuration file.
    MOXEL_MONO_EXPORT void mono_runtime_unhandled_exception_policy_set(int) {}

    MOXEL_MONO_EXPORT void mono_threads_set_shutting_down()
    {
        mono_runtime_set_shutting_down();
    }

    // The stock runtime stops its thread pool and other managed threads in mono_jit_cleanup, and
    // keeps a domain alive for every thread inside it by itself.
    MOXEL_MONO_EXPORT void mono_thread_pool_cleanup() {}
    MOXEL_MONO_EXPORT void mono_thread_suspend_all_other_threads() {}
    MOXEL_MONO_EXPORT void mono_thread_push_appdomain_ref(MonoDomain*) {}
    MOXEL_MONO_EXPORT void mono_thread_pop_appdomain_ref() {}

    // The caller's record is MonoAssemblyNameStorage. The runtime parses into a record of its own;
    // its size is not published, but the block the runtime allocated for it holds at least the
    // record, so copying the whole block reads nothing outside it and copies every field. The
    // texts the record points at pass to the caller's copy.
    MOXEL_MONO_EXPORT mono_bool mono_assembly_name_parse(const char* text, MonoAssemblyName* name)
    {
        if (text == nullptr || name == nullptr)
            return false;
        MonoAssemblyName* parsed = mono_assembly_name_new(text);
        if (parsed == nullptr)
            return false;
        const std::size_t recordBytes = malloc_usable_size(parsed);
        if (recordBytes > kMonoAssemblyNameStorageSize)
        {
            std::fprintf(stderr, "mono_assembly_name_parse: the runtime's record (%zu bytes) does not fit\n",
                         recordBytes);
            mono_assembly_name_free(parsed);
            mono_free(parsed);
            return false;
        }
        std::memset(static_cast<void*>(name), 0, kMonoAssemblyNameStorageSize);
        std::memcpy(static_cast<void*>(name), parsed, recordBytes);
        mono_free(parsed);
        return true;
    }

    MOXEL_MONO_EXPORT mono_bool mono_class_is_blittable(MonoClass* klass)
    {
        return IsBlittableClass(klass, 0);
    }

    MOXEL_MONO_EXPORT mono_bool mono_class_is_generic(MonoClass* klass)
    {
        return klass != nullptr && !IsInflatedClass(klass) &&
               ReadTypeProperty(klass, "IsGenericTypeDefinition");
    }

    MOXEL_MONO_EXPORT mono_bool mono_class_is_inflated(MonoClass* klass)
    {
        return IsInflatedClass(klass);
    }

    // Class records have no slot for engine data in this runtime: -1 tells callers to use the getter.
    MOXEL_MONO_EXPORT int mono_class_get_userdata_offset()
    {
        return -1;
    }

    MOXEL_MONO_EXPORT void* mono_class_get_userdata(MonoClass* klass)
    {
        std::lock_guard<std::mutex> lock(s_UserDataMutex);
        auto found = s_ClassUserData.find(klass);
        return found != s_ClassUserData.end() ? found->second : nullptr;
    }

    MOXEL_MONO_EXPORT void mono_class_set_userdata(MonoClass* klass, void* userData)
    {
        std::lock_guard<std::mutex> lock(s_UserDataMutex);
        if (userData == nullptr)
            s_ClassUserData.erase(klass);
        else
            s_ClassUserData[klass] = userData;
    }

    MOXEL_MONO_EXPORT mono_bool mono_gchandle_is_in_domain(std::uint32_t handle, MonoDomain* domain)
    {
        MonoObject* target = mono_gchandle_get_target(handle);
        return target != nullptr && mono_object_get_domain(target) == domain;
    }
}
