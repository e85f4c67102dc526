#pragma once
// The engine's core classes: their fixed registration order, and the TypeInfo records of the
// classes whose bodies are not part of this build yet. Every core class has one stable record from
// program start, so module classes can name such a class as their base and the type indices and
// derived ranges of the whole engine hold. A class without a body registers with a factory that
// reports the refusal and makes nothing; the subsystem that later provides the body attaches its
// factory to the same record. Registration and attaching run on the main thread during start-up.

#include <cstdint>

#include "Runtime/BaseClasses/TypeRegistry.h"

// Registers every core class in the fixed order: classes with a body through their own
// registration, the others from their stable records.
void RegisterCoreClasses();

// The stable record of a core class, readable (as the unregistered image) before registration;
// null when the ClassID names no core class.
const TypeInfo* GetCoreClassType(ClassID classID);

// Whether objects of the class can be made in this build: false for null, for a class without a
// factory and for a core class whose body is not part of the build (nothing attached a factory).
bool HasClassImplementation(const TypeInfo* type);

// Gives a core class without a body of its own its factory and instance size. Takes effect at once
// when the class is registered already and survives later registrations. A null factory puts the
// refusing factory back. False, with an error, for a ClassID that names no such class or for an
// abstract class.
bool AttachCoreClassFactory(ClassID classID, ObjectFactoryFunction factory, std::int32_t size);

// Gives a core class without a body of its own its class attributes (the array must outlive the
// registry), the same way as its factory: at once when registered, and on later registrations.
// False, with an error, for a ClassID that names no such class.
bool AttachCoreClassAttributes(ClassID classID, const TypeAttribute* attributes, std::uint64_t count);

// Gives a core class without a body of its own its class hooks (null for none). Registration takes
// them, so attach them before RegisterAllClasses. False, with an error, for a ClassID that names
// no such class.
bool AttachCoreClassHooks(ClassID classID, ClassHookFunction* initialize, ClassHookFunction* postInitialize,
                          ClassHookFunction* cleanup);

// Registers a core class as a stub known by ClassID only (not by name, never numbered, no
// factory). The engine itself never calls it; false for a ClassID that names no core class.
bool RegisterCoreClassStub(ClassID classID);
