#pragma once
// The engine's names for questions about managed classes, fields, types, domains, threads and the
// collector. Engine code asks these instead of calling the runtime's functions directly, so that
// the differences between the two runtimes stay here: each is a thin forwarder, with a null guard
// or an integer-to-bool conversion where the comment says so. Registration of internal calls is in
// ScriptingInternalCalls.h. Any thread attached to the runtime; nothing here keeps state.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoFunctions.h"

typedef MonoClass* ScriptingClassPtr;
typedef MonoObject* ScriptingObjectPtr;
typedef MonoClassField* ScriptingFieldPtr;

// Classes.
inline ScriptingClassPtr FindScriptingClassInImage(MonoImage* image, const char* nameSpace, const char* name)
{
    return mono_class_from_name(image, nameSpace, name);
}
// Through the MonoManager's assemblies (null without one); no nested names.
ScriptingClassPtr FindScriptingClassInAssembly(const char* assemblyName, const char* nameSpace,
                                               const char* name);
inline const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return mono_class_get_name(klass);
}
inline const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return mono_class_get_namespace(klass);
}
// The name of the class's image ("MoxelEngine" for the engine assembly).
inline const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return mono_image_get_name(mono_class_get_image(klass));
}
inline ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return mono_class_get_parent(klass);
}
inline ScriptingClassPtr ScriptingClassGetNestingType(ScriptingClassPtr klass)
{
    return mono_class_get_nesting_type(klass);
}
inline MonoImage* ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return mono_class_get_image(klass);
}
inline MonoType* ScriptingClassGetType(ScriptingClassPtr klass)
{
    return mono_class_get_type(klass);
}
inline std::uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return mono_class_get_flags(klass);
}
inline MonoType* ScriptingClassGetEnumBaseType(ScriptingClassPtr klass)
{
    return mono_class_enum_basetype(klass);
}
inline int ScriptingClassInstanceSize(ScriptingClassPtr klass)
{
    return mono_class_instance_size(klass);
}
inline bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return mono_class_is_valuetype(klass) != 0;
}
inline bool ScriptingClassIsBlittable(ScriptingClassPtr klass)
{
    return mono_class_is_blittable(klass) != 0;
}
inline bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return mono_moxel_class_is_abstract(klass) != 0;
}
inline bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return mono_moxel_class_is_interface(klass) != 0;
}
inline bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return mono_class_is_generic(klass) != 0;
}
inline bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return mono_class_is_inflated(klass) != 0;
}
inline bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return mono_class_is_enum(klass) != 0;
}
// With the interfaces the class implements counted, and without.
inline bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return mono_class_is_subclass_of(klass, parent, 1) != 0;
}
inline bool ScriptingClassIsSubclassOfNoInterfaces(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return mono_class_is_subclass_of(klass, parent, 0) != 0;
}
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
// Append in the runtime's order: the nested types, the interfaces, the fields the class declares.
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
void ScriptingClassGetInterfaces(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
inline ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name)
{
    return mono_class_get_field_from_name(klass, name);
}
// The managed System.Type of the class; null for a null class or one without a type.
ScriptingObjectPtr ScriptingClassToSystemType(ScriptingClassPtr klass);
// The class of a System.Type; null for null.
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr type);
// Namespace "." name, or the name alone without a namespace.
core::string ScriptingClassFullName(ScriptingClassPtr klass);
// The size of a value of the type's class without the object header; 0 for a null type.
int ScriptingTypeValueSize(ScriptingObjectPtr type);
inline void ScriptingClassSetUserData(ScriptingClassPtr klass, void* userData)
{
    mono_class_set_userdata(klass, userData);
}
void* ScriptingTypeGetUserData(ScriptingObjectPtr type);
inline MonoImage* GetCorlibImage()
{
    return mono_get_corlib();
}

// Types. The class of a runtime type; for an array type, under either runtime, its element class.
ScriptingClassPtr GetClassFromScriptingType(MonoType* type);

// Fields.
inline const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return mono_field_get_name(field);
}
inline ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return mono_field_get_parent(field);
}
inline std::uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return mono_field_get_flags(field);
}
// The byte offset of an instance field in its object (header included).
inline std::intptr_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return static_cast<std::int32_t>(mono_field_get_offset(field));
}
// The class of the field's type.
inline ScriptingClassPtr ScriptingFieldGetClass(ScriptingFieldPtr field)
{
    return mono_class_from_mono_type(mono_field_get_type(field));
}
// By the field's access bits (flags & 15): 1 private, 4 family, 6 public.
bool ScriptingFieldAccessIsPrivate(std::uint32_t flags);
bool ScriptingFieldAccessIsFamily(std::uint32_t flags);
bool ScriptingFieldAccessIsPublic(std::uint32_t flags);
inline bool ScriptingFieldAccessIsPrivate(ScriptingFieldPtr field)
{
    return ScriptingFieldAccessIsPrivate(mono_field_get_flags(field));
}
inline bool ScriptingFieldAccessIsFamily(ScriptingFieldPtr field)
{
    return ScriptingFieldAccessIsFamily(mono_field_get_flags(field));
}
inline bool ScriptingFieldAccessIsPublic(ScriptingFieldPtr field)
{
    return ScriptingFieldAccessIsPublic(mono_field_get_flags(field));
}
bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field,
                                ScriptingClassPtr attributeClass);
// Stores the value at valueAddress into the object's instance field; for a field of a reference
// type valueAddress holds the managed reference, which is stored through the collector's write
// barrier. (The runtime itself takes a reference by value and everything else by address.)
void ScriptingFieldSetValue(ScriptingObjectPtr object, ScriptingFieldPtr field, void* valueAddress);

// Domains, threads and the debugger.
inline bool HasCurrentScriptingDomain()
{
    return mono_domain_get() != nullptr;
}
inline bool IsScriptingDebuggerAttached()
{
    return mono_is_debugger_attached() != 0;
}

// The collector.
inline int GetScriptingGCMaxGeneration()
{
    return mono_gc_max_generation();
}
inline void CollectScriptingGarbage(int generation)
{
    mono_gc_collect(generation);
}
inline std::int64_t GetScriptingGCUsedSize()
{
    return mono_gc_get_used_size();
}
inline std::int64_t GetScriptingGCHeapSize()
{
    return mono_gc_get_heap_size();
}
