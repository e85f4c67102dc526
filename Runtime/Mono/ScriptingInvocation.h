#pragma once
// One prepared call of a managed method from native code: the method, its target (an object, a
// value type's data, or none for a static method), its arguments and the instance ID of the engine
// object on whose behalf it runs. A managed exception never propagates: it comes back through the
// exception out-parameter and is logged with that instance ID unless logging is turned off.
// Invoke calls without checking; InvokeChecked first refuses a missing method, mismatched
// arguments or the wrong kind of target. Lives on one thread's stack; the thread must be attached
// to the runtime. Uses no heap memory.
//
// The static calls by name below make a call without a ScriptingInvocation; they refuse threads
// that are not attached to the runtime and log what they could not find.

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Mono/ScriptingArguments.h"
#include "Runtime/Mono/ScriptingMethods.h"

class ScriptingInvocation
{
public:
    ScriptingInvocation();
    explicit ScriptingInvocation(ScriptingMethodHandle method);

    void InitWithMethod(ScriptingMethodHandle method);
    void InitWithObject(ScriptingObjectPtr object, ScriptingMethodHandle method);
    // The call's this is the raw address, such as a value type's data inside another object.
    void InitWithClassObject(void* alternativeTarget, ScriptingMethodHandle method);
    // The method of that name (any parameter count) in the object's class or its bases.
    void InitWithObjectAndName(ScriptingObjectPtr object, const char* methodName);
    void InitWithClassAndName(ScriptingClassPtr klass, const char* methodName);
    // The method in the class of that assembly (its file name, "X.dll") and namespace; a missing
    // class or method leaves the method empty.
    void InitWithNames(const char* assemblyName, const char* nameSpace, const char* className,
                       const char* methodName);
    void InitWithRawMethod(MonoMethod* method);

    ScriptingArguments& Arguments() { return m_Arguments; }
    const ScriptingArguments& Arguments() const { return m_Arguments; }
    ScriptingMethodHandle GetMethod() const { return m_Method; }
    ScriptingObjectPtr GetObject() const { return m_Object; }

    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetLogExceptions(bool log) { m_LogExceptions = log; }
    bool GetLogExceptions() const { return m_LogExceptions; }

    // Drops the arguments the method has no parameters for.
    void AdjustArgCount() { m_Arguments.AdjustArgCount(m_Method); }

    // The method is set, the arguments match it, and it has a target exactly when it is an
    // instance method (the alternative target does not count). Logs the failures other than an
    // argument mismatch.
    bool Check() const;

    // Calls the method; *exception receives the managed exception or null. Returns the result, or
    // null after an exception.
    ScriptingObjectPtr Invoke(ScriptingObjectPtr* exception);
    // Check first: when it fails nothing is called, null is returned and *exception is untouched.
    // exception may be null.
    ScriptingObjectPtr InvokeChecked(ScriptingObjectPtr* exception);
    // The unboxed result; false, 0 or null after an exception or without a result.
    bool InvokeReturningBool(ScriptingObjectPtr* exception);
    std::int32_t InvokeReturningInt(ScriptingObjectPtr* exception);
    MonoString* InvokeReturningString(ScriptingObjectPtr* exception);

private:
    void Reset();

    ScriptingArguments m_Arguments;
    ScriptingMethodHandle m_Method;
    ScriptingObjectPtr m_Object;
    void* m_AlternativeTarget;
    InstanceID m_InstanceID;
    bool m_LogExceptions;
};

// Calls a static method by name with the runtime's argument-pointer array (null for none). A
// missing class or method is logged and gives null; so does a managed exception, which is also
// logged, and handed back in *exception by the WithException forms.
ScriptingObjectPtr CallStaticMethodOfClass(ScriptingClassPtr klass, const char* methodName, void** arguments);
ScriptingObjectPtr CallStaticMethodOfClassWithException(ScriptingClassPtr klass, const char* methodName,
                                                        void** arguments, ScriptingObjectPtr* exception);
// The class in the engine's namespace ("MoxelEngine", then "MoxelEditor", "MoxelEditorInternal") of
// corlib or any loaded assembly.
ScriptingObjectPtr CallEngineStaticMethod(const char* className, const char* methodName, void** arguments);
ScriptingObjectPtr CallEngineStaticMethodWithException(const char* className, const char* methodName,
                                                       void** arguments, ScriptingObjectPtr* exception);
// The class by namespace and name in corlib or any loaded assembly.
ScriptingObjectPtr CallStaticMethodByName(const char* className, const char* nameSpace,
                                          const char* methodName, void** arguments);
ScriptingObjectPtr CallStaticMethodByNameWithException(const char* className, const char* nameSpace,
                                                       const char* methodName, void** arguments,
                                                       ScriptingObjectPtr* exception);
